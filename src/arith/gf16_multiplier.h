#pragma once

#include <cstdint>

namespace qx {

// A constant factor c of GF(2^16) made ready for multiplying many words:
// the product of c and a word is the XOR of its products with the word's
// four nibbles, and each of those comes from a table of 16 entries. The
// tables are kept as bytes, the low and the high byte of each product
// apart, as the byte shuffles of the vector kernels look them up:
//
//   nibble[2k][n]     = low byte of  c * (n << 4k)
//   nibble[2k + 1][n] = high byte of c * (n << 4k)     k = 0 .. 3
//
// The same products as four 8x8 bit matrices, one for each byte of the
// word and each byte of the product, as the affine byte transform of GFNI
// takes them: byte 7 - i of a matrix has bit k set where bit k of the
// word's byte adds to bit i of the product's byte.
//
//   bit_matrix[2 * out + in]     in, out = 0 (low byte), 1 (high byte)
//
// Making one costs about as much as a few dozen multiplications, so the
// coefficients of a code are made ready once and serve every stripe.
struct gf16_multiplier {
  alignas(16) std::uint8_t nibble[8][16];
  std::uint64_t bit_matrix[4];
  std::uint16_t factor;

  /// Tables not yet made, to be assigned before use (arrays of them cost
  /// nothing to set up).
  gf16_multiplier() = default;
  explicit gf16_multiplier(std::uint16_t c);

  /// c * word, from the tables.
  std::uint16_t times(std::uint16_t word) const {
    unsigned low = 0;
    unsigned high = 0;
    for (unsigned k = 0; k < 4; ++k) {
      unsigned n = (word >> (4 * k)) & 0xF;
      low ^= nibble[2 * k][n];
      high ^= nibble[2 * k + 1][n];
    }
    return static_cast<std::uint16_t>(low | high << 8);
  }
};

}  // namespace qx
