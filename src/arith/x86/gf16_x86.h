#pragma once

#include <cstddef>
#include <cstdint>

#include "arith/gf16_multiplier.h"

namespace qx {

// The multiply-add kernels of x86-64, by the byte shuffle PSHUFB: a block
// of words is split into a register of their low bytes and one of their
// high bytes, each of those into its two nibbles, and every nibble looks up
// its share of the products' low and high bytes in the factor's tables;
// the two halves of the products are woven back into words and added to
// the destination. The ssse3 kernel takes 32 bytes a step, the avx2 kernel
// 64, the avx512bw kernel 128. The gfni kernel takes 128 bytes a step too,
// by bit matrices in place of the tables (GF2P8AFFINEQB on 512-bit
// registers). Callers check the CPU first.
#if defined(__x86_64__)

void gf16_fold_ssse3(const gf16_multiplier* factors, std::size_t count,
                     const std::uint8_t* from, std::uint8_t* const* to,
                     std::size_t bytes);

void gf16_fold_avx2(const gf16_multiplier* factors, std::size_t count,
                    const std::uint8_t* from, std::uint8_t* const* to,
                    std::size_t bytes);

void gf16_fold_avx512bw(const gf16_multiplier* factors, std::size_t count,
                        const std::uint8_t* from, std::uint8_t* const* to,
                        std::size_t bytes);

void gf16_fold_gfni(const gf16_multiplier* factors, std::size_t count,
                    const std::uint8_t* from, std::uint8_t* const* to,
                    std::size_t bytes);

#endif

}  // namespace qx
