#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "arith/cpu_features.h"
#include "arith/gf16_multiplier.h"

namespace qx {

// The kernels behind gf16_multiply_add and the folds of the recovery code,
// named so that tests and the benchmark can run each one. Each multiplies
// a source region by constant factors and adds the products to as many
// destinations, reading the source once: to[j] ^= factors[j] * from. All
// give the same bytes.
enum class gf16_kernel {
  scalar,    // two 256-entry tables per factor (portable fallback)
  ssse3,     // nibble tables by PSHUFB on 128-bit registers (x86-64)
  avx2,      // the same on 256-bit registers (x86-64)
  neon,      // the same by TBL, VLD2 and VST2 (AArch64; ARMv7 with NEON)
  avx512bw,  // the same on 512-bit registers (x86-64)
  gfni,      // bit matrices by GF2P8AFFINEQB on 512-bit registers (x86-64)
};

inline constexpr gf16_kernel all_gf16_kernels[] = {
    gf16_kernel::scalar, gf16_kernel::ssse3,    gf16_kernel::avx2,
    gf16_kernel::neon,   gf16_kernel::avx512bw, gf16_kernel::gfni};

const char* gf16_kernel_name(gf16_kernel kernel);

/// Whether this build and this CPU can run the kernel.
bool gf16_kernel_available(gf16_kernel kernel);

/// The fastest kernel on a processor with these features.
gf16_kernel gf16_choose_kernel(const cpu_features& cpu);

/// The kernel chosen for this processor, which gf16_multiply_add, gf16_fold
/// and the recovery code use.
gf16_kernel gf16_chosen_kernel();

/// to[j] ^= factors[j] * from for every j, over bytes bytes (an even count)
/// read as little-endian words. The destinations overlap neither the source nor
/// each other, except that a single destination may be the source itself.
using gf16_fold_function = void (*)(const gf16_multiplier* factors,
                                    std::size_t count, const std::uint8_t* from,
                                    std::uint8_t* const* to, std::size_t bytes);

/// The kernel's fold, for callers that keep a pointer; the kernel must be
/// available.
gf16_fold_function gf16_kernel_function(gf16_kernel kernel);

/// The fold through the given kernel, which must be available; factors and
/// to are as long.
void gf16_fold_with(gf16_kernel kernel,
                    std::span<const gf16_multiplier> factors,
                    const std::uint8_t* from, std::span<std::uint8_t* const> to,
                    std::size_t bytes);

/// The fold through the chosen kernel.
void gf16_fold(std::span<const gf16_multiplier> factors,
               const std::uint8_t* from, std::span<std::uint8_t* const> to,
               std::size_t bytes);

}  // namespace qx
