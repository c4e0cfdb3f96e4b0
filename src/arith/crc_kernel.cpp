#include "arith/crc_kernel.h"

#include <cassert>

#if defined(__linux__) && (defined(__aarch64__) || defined(__arm__))
#include <sys/auxv.h>
#if defined(__arm__)
#include <asm/hwcap.h>
#endif
#endif

#include "arith/arm/crc_arm.h"
#include "arith/crc_slice.h"
#include "arith/x86/crc_clmul.h"

namespace qx {
namespace {

const crc_cpu_features& cpu() {
  static const crc_cpu_features features = crc_detect_cpu();
  return features;
}

const crc_kernel_choice& chosen() {
  static const crc_kernel_choice choice = crc_choose_kernels(cpu());
  return choice;
}

}  // namespace

crc_cpu_features crc_detect_cpu() {
  crc_cpu_features f;
#if defined(__x86_64__)
  // The compiler's run-time library checks that the operating system saves
  // the ymm registers before it reports AVX2 or VPCLMULQDQ.
  __builtin_cpu_init();
  f.pclmul =
      __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  f.vpclmul = f.pclmul && __builtin_cpu_supports("avx2") &&
              __builtin_cpu_supports("vpclmulqdq");
#elif defined(QX_CRC_ARM) && defined(__aarch64__) && defined(__linux__)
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

crc_kernel_choice crc_choose_kernels(const crc_cpu_features& f) {
  crc_kernel wide = crc_kernel::slice16;
  if (f.pmull) wide = crc_kernel::pmull;
  if (f.pclmul) wide = crc_kernel::pclmul;
  if (f.vpclmul) wide = crc_kernel::vpclmul;
  return {wide, f.armcrc ? crc_kernel::armcrc : wide};
}

crc_kernel crc16_chosen_kernel() {
  return chosen().crc16;
}

crc_kernel crc32_chosen_kernel() {
  return chosen().crc32;
}

const char* crc_kernel_name(crc_kernel kernel) {
  switch (kernel) {
    case crc_kernel::table:
      return "table";
    case crc_kernel::slice16:
      return "slice16";
    case crc_kernel::pclmul:
      return "pclmul";
    case crc_kernel::vpclmul:
      return "vpclmul";
    case crc_kernel::armcrc:
      return "armcrc";
    case crc_kernel::pmull:
      return "pmull";
  }
  return "?";
}

bool crc_kernel_available(crc_kernel kernel) {
  switch (kernel) {
    case crc_kernel::table:
    case crc_kernel::slice16:
      return true;
    case crc_kernel::pclmul:
      return cpu().pclmul;
    case crc_kernel::vpclmul:
      return cpu().vpclmul;
    case crc_kernel::armcrc:
      return cpu().armcrc;
    case crc_kernel::pmull:
      return cpu().pmull;
  }
  return false;
}

crc16_fold_function crc16_kernel_function(crc_kernel kernel) {
  assert(crc_kernel_available(kernel));
  switch (kernel) {
    case crc_kernel::table:
      return crc16_fold_bytes;
#if defined(__x86_64__)
    case crc_kernel::pclmul:
      return crc16_fold_pclmul;
    case crc_kernel::vpclmul:
      return crc16_fold_vpclmul;
#endif
#if defined(QX_CRC_ARM)
    case crc_kernel::pmull:
      return crc16_fold_pmull;
#endif
    default:
      return crc16_fold_slice16;
  }
}

crc32_fold_function crc32_kernel_function(crc_kernel kernel) {
  assert(crc_kernel_available(kernel));
  switch (kernel) {
    case crc_kernel::table:
      return crc32_fold_bytes;
#if defined(__x86_64__)
    case crc_kernel::pclmul:
      return crc32_fold_pclmul;
    case crc_kernel::vpclmul:
      return crc32_fold_vpclmul;
#endif
#if defined(QX_CRC_ARM)
    case crc_kernel::armcrc:
      return crc32_fold_armcrc;
    case crc_kernel::pmull:
      return crc32_fold_pmull;
#endif
    default:
      return crc32_fold_slice16;
  }
}

crc16_fold_copy_function crc16_kernel_copy_function(crc_kernel kernel) {
  assert(crc_kernel_available(kernel));
  switch (kernel) {
    case crc_kernel::table:
      return crc16_fold_copy_bytes;
#if defined(__x86_64__)
    case crc_kernel::pclmul:
      return crc16_fold_copy_pclmul;
    case crc_kernel::vpclmul:
      return crc16_fold_copy_vpclmul;
#endif
#if defined(QX_CRC_ARM)
    case crc_kernel::pmull:
      return crc16_fold_copy_pmull;
#endif
    default:
      return crc16_fold_copy_slice16;
  }
}

crc32_fold_copy_function crc32_kernel_copy_function(crc_kernel kernel) {
  assert(crc_kernel_available(kernel));
  switch (kernel) {
    case crc_kernel::table:
      return crc32_fold_copy_bytes;
#if defined(__x86_64__)
    case crc_kernel::pclmul:
      return crc32_fold_copy_pclmul;
    case crc_kernel::vpclmul:
      return crc32_fold_copy_vpclmul;
#endif
#if defined(QX_CRC_ARM)
    case crc_kernel::armcrc:
      return crc32_fold_copy_armcrc;
    case crc_kernel::pmull:
      return crc32_fold_copy_pmull;
#endif
    default:
      return crc32_fold_copy_slice16;
  }
}

std::uint16_t crc16_fold_with(crc_kernel kernel, std::uint16_t crc,
                              const void* data, std::size_t n) {
  return crc16_kernel_function(kernel)(
      crc, static_cast<const std::uint8_t*>(data), n);
}

std::uint32_t crc32_fold_with(crc_kernel kernel, std::uint32_t crc,
                              const void* data, std::size_t n) {
  return crc32_kernel_function(kernel)(
      crc, static_cast<const std::uint8_t*>(data), n);
}

std::uint16_t crc16_fold_copy_with(crc_kernel kernel, std::uint16_t crc,
                                   void* dest, const void* src, std::size_t n) {
  return crc16_kernel_copy_function(kernel)(
      crc, static_cast<std::uint8_t*>(dest),
      static_cast<const std::uint8_t*>(src), n);
}

std::uint32_t crc32_fold_copy_with(crc_kernel kernel, std::uint32_t crc,
                                   void* dest, const void* src, std::size_t n) {
  return crc32_kernel_copy_function(kernel)(
      crc, static_cast<std::uint8_t*>(dest),
      static_cast<const std::uint8_t*>(src), n);
}

}  // namespace qx
