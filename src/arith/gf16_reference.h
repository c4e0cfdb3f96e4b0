#pragma once

#include <cstddef>
#include <cstdint>

#include "arith/galois16.h"

namespace qx {

// The field as its definition gives it, for the tests: multiplication by
// shifts and adds, reduced bit by bit, apart from the log tables and the
// nibble tables of the kernels.

inline std::uint16_t gf16_slow_multiply(std::uint16_t a, std::uint16_t b) {
  std::uint32_t product = 0;
  for (int bit = 0; bit < 16; ++bit)
    if (b & (1u << bit)) product ^= static_cast<std::uint32_t>(a) << bit;
  for (int bit = 31; bit >= 16; --bit)
    if (product & (1u << bit)) product ^= gf16_polynomial << (bit - 16);
  return static_cast<std::uint16_t>(product);
}

/// to ^= c * from over bytes bytes of little-endian words, a word at a time.
inline void gf16_slow_multiply_add(std::uint16_t c, const std::uint8_t* from,
                                   std::uint8_t* to, std::size_t bytes) {
  for (std::size_t i = 0; i + 1 < bytes; i += 2) {
    auto word = static_cast<std::uint16_t>(from[i] | from[i + 1] << 8);
    std::uint16_t product = gf16_slow_multiply(c, word);
    to[i] ^= static_cast<std::uint8_t>(product);
    to[i + 1] ^= static_cast<std::uint8_t>(product >> 8);
  }
}

}  // namespace qx
