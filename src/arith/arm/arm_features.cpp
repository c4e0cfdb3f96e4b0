#include "arith/arm/arm_features.h"

#if defined(__linux__) && (defined(__aarch64__) || defined(__arm__))
#include <sys/auxv.h>
#if defined(__arm__)
#include <asm/hwcap.h>
#endif
#endif

#include "arith/arm/crc_arm.h"
#include "arith/arm/gf16_neon.h"

namespace qx {

cpu_features arm_features() {
  cpu_features f;
#if defined(QX_GF16_NEON) && defined(__aarch64__)
  f.neon = true;
#elif defined(QX_GF16_NEON) && defined(__linux__)
  // 32-bit ARM processors may lack NEON; the kernel reports it.
  f.neon = (getauxval(AT_HWCAP) & HWCAP_NEON) != 0;
#endif
#if defined(QX_CRC_ARM) && defined(__aarch64__) && defined(__linux__)
  // The kernel reports the instructions it lets programs use.
  const unsigned long hwcap = getauxval(AT_HWCAP);
  f.armcrc = (hwcap & HWCAP_CRC32) != 0;
  f.pmull = (hwcap & HWCAP_PMULL) != 0;
#elif defined(QX_CRC_ARM) && defined(__arm__) && defined(__linux__)
  // An ARMv8 processor running 32-bit code reports them in the second word.
  const unsigned long hwcap2 = getauxval(AT_HWCAP2);
  f.armcrc = (hwcap2 & HWCAP2_CRC32) != 0;
  f.pmull = (hwcap2 & HWCAP2_PMULL) != 0;
#endif
  return f;
}

}  // namespace qx
