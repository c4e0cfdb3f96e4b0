#include "arith/gf16_kernel.h"

#include <cassert>

#if defined(__linux__) && defined(__arm__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

#include "arith/arm/gf16_neon.h"
#include "arith/gf16_scalar.h"
#include "arith/x86/gf16_x86.h"

namespace qx {
namespace {

const gf16_cpu_features& cpu() {
  static const gf16_cpu_features features = gf16_detect_cpu();
  return features;
}

}  // namespace

gf16_cpu_features gf16_detect_cpu() {
  gf16_cpu_features f;
#if defined(__x86_64__)
  // The compiler's run-time library checks that the operating system saves
  // the ymm registers before it reports AVX2.
  __builtin_cpu_init();
  f.ssse3 = __builtin_cpu_supports("ssse3");
  f.avx2 = f.ssse3 && __builtin_cpu_supports("avx2");
#elif defined(QX_GF16_NEON) && defined(__aarch64__)
  f.neon = true;
#elif defined(QX_GF16_NEON) && defined(__linux__)
  // 32-bit ARM processors may lack NEON; the kernel reports it.
  f.neon = (getauxval(AT_HWCAP) & HWCAP_NEON) != 0;
#endif
  return f;
}

gf16_kernel gf16_choose_kernel(const gf16_cpu_features& f) {
  if (f.avx2) return gf16_kernel::avx2;
  if (f.ssse3) return gf16_kernel::ssse3;
  if (f.neon) return gf16_kernel::neon;
  return gf16_kernel::scalar;
}

gf16_kernel gf16_chosen_kernel() {
  static const gf16_kernel chosen = gf16_choose_kernel(cpu());
  return chosen;
}

const char* gf16_kernel_name(gf16_kernel kernel) {
  switch (kernel) {
    case gf16_kernel::scalar:
      return "scalar";
    case gf16_kernel::ssse3:
      return "ssse3";
    case gf16_kernel::avx2:
      return "avx2";
    case gf16_kernel::neon:
      return "neon";
  }
  return "?";
}

bool gf16_kernel_available(gf16_kernel kernel) {
  switch (kernel) {
    case gf16_kernel::scalar:
      return true;
    case gf16_kernel::ssse3:
      return cpu().ssse3;
    case gf16_kernel::avx2:
      return cpu().avx2;
    case gf16_kernel::neon:
      return cpu().neon;
  }
  return false;
}

gf16_fold_function gf16_kernel_function(gf16_kernel kernel) {
  assert(gf16_kernel_available(kernel));
  switch (kernel) {
#if defined(__x86_64__)
    case gf16_kernel::ssse3:
      return gf16_fold_ssse3;
    case gf16_kernel::avx2:
      return gf16_fold_avx2;
#endif
#if defined(QX_GF16_NEON)
    case gf16_kernel::neon:
      return gf16_fold_neon;
#endif
    default:
      return gf16_fold_scalar;
  }
}

void gf16_fold_with(gf16_kernel kernel,
                    std::span<const gf16_multiplier> factors,
                    const std::uint8_t* from, std::span<std::uint8_t* const> to,
                    std::size_t bytes) {
  assert(factors.size() == to.size());
  assert(bytes % 2 == 0);
  gf16_kernel_function(kernel)(factors.data(), factors.size(), from, to.data(),
                               bytes);
}

void gf16_fold(std::span<const gf16_multiplier> factors,
               const std::uint8_t* from, std::span<std::uint8_t* const> to,
               std::size_t bytes) {
  static const gf16_fold_function chosen =
      gf16_kernel_function(gf16_chosen_kernel());
  assert(factors.size() == to.size());
  assert(bytes % 2 == 0);
  chosen(factors.data(), factors.size(), from, to.data(), bytes);
}

}  // namespace qx
