/*
 * Picks the fold for the running processor and sends calls to it. gf16_choose_kernel turns a set
 * of CPU features into a kernel, gf16_chosen_kernel keeps its answer for this_cpu(), and
 * gf16_kernel_function turns a kernel into a function pointer. gf16_fold holds on to the pointer
 * of the chosen kernel, while gf16_fold_with looks one up on each call for the kernel its caller
 * names.
 */
#include "arith/gf16_kernel.h"

#include <cassert>

#include "arith/arm/gf16_neon.h"
#include "arith/gf16_scalar.h"
#include "arith/x86/gf16_x86.h"

namespace qx {
gf16_kernel gf16_choose_kernel(const cpu_features& f) {
  // The first match wins, so the order is the ranking: a CPU with ssse3, avx2 and avx512bw set
  // gets avx512bw.
  if (f.gfni) return gf16_kernel::gfni;
  if (f.avx512bw) return gf16_kernel::avx512bw;
  if (f.avx2) return gf16_kernel::avx2;
  if (f.ssse3) return gf16_kernel::ssse3;
  if (f.neon) return gf16_kernel::neon;
  return gf16_kernel::scalar;
}

gf16_kernel gf16_chosen_kernel() {
  static const gf16_kernel chosen = gf16_choose_kernel(this_cpu());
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
    case gf16_kernel::avx512bw:
      return "avx512bw";
    case gf16_kernel::gfni:
      return "gfni";
  }
  return "?";
}

bool gf16_kernel_available(gf16_kernel kernel) {
  switch (kernel) {
    case gf16_kernel::scalar:
      return true;
    case gf16_kernel::ssse3:
      return this_cpu().ssse3;
    case gf16_kernel::avx2:
      return this_cpu().avx2;
    case gf16_kernel::neon:
      return this_cpu().neon;
    case gf16_kernel::avx512bw:
      return this_cpu().avx512bw;
    case gf16_kernel::gfni:
      return this_cpu().gfni;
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
    case gf16_kernel::avx512bw:
      return gf16_fold_avx512bw;
    case gf16_kernel::gfni:
      return gf16_fold_gfni;
#endif
#if defined(QX_GF16_NEON)
    case gf16_kernel::neon:
      return gf16_fold_neon;
#endif
    // Serves scalar, and any kernel whose case the preprocessor left out of this build.
    default:
      return gf16_fold_scalar;
  }
}

void gf16_fold_with(gf16_kernel kernel,
                    std::span<const gf16_multiplier> factors,
                    const std::uint8_t* from, std::span<std::uint8_t* const> to,
                    std::size_t bytes) {
  // The kernel gets one count, taken from factors, so a shorter `to` would be read past its end.
  assert(factors.size() == to.size());
  assert(bytes % 2 == 0);
  gf16_kernel_function(kernel)(factors.data(), factors.size(), from, to.data(),
                               bytes);
}

void gf16_fold(std::span<const gf16_multiplier> factors,
               const std::uint8_t* from, std::span<std::uint8_t* const> to,
               std::size_t bytes) {
  // Looked up once, on the first call; later calls go straight through the pointer.
  static const gf16_fold_function chosen =
      gf16_kernel_function(gf16_chosen_kernel());
  assert(factors.size() == to.size());
  assert(bytes % 2 == 0);
  chosen(factors.data(), factors.size(), from, to.data(), bytes);
}

}  // namespace qx
