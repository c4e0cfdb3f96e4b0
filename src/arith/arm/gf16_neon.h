#pragma once

#include <cstddef>
#include <cstdint>

#include "arith/gf16_multiplier.h"

namespace qx {

// The multiply-add kernel of ARM, by table lookups in NEON registers: VLD2
// loads 16 words as a register of their low bytes and one of their high
// bytes, every nibble looks up its share of the products' low and high
// bytes in the factor's tables (TBL), and VST2 stores the halves back as
// words. 32 bytes a step. AArch64 always has NEON; 32-bit ARM code checks
// the CPU first.
// clang compiles NEON code for 32-bit ARM only in a whole build for it;
// there the kernel is left out, and scalar stands in.
#if defined(__aarch64__) || (defined(__arm__) && !defined(__clang__))
#define QX_GF16_NEON 1

void gf16_fold_neon(const gf16_multiplier* factors, std::size_t count,
                    const std::uint8_t* from, std::uint8_t* const* to,
                    std::size_t bytes);

#endif

}  // namespace qx
