#include "arith/gf16_multiplier.h"

#include <bit>

#include "arith/galois16.h"

namespace qx {

gf16_multiplier::gf16_multiplier(std::uint16_t c) : factor(c) {
  // c * x^i for the sixteen bits i of a word, each the one before times x.
  std::uint32_t basis[16];
  std::uint32_t value = c;
  for (unsigned i = 0; i < 16; ++i) {
    basis[i] = value;
    value <<= 1;
    if (value & 0x10000) value ^= gf16_polynomial;
  }
  // Entry n of a nibble's table is entry n without its lowest bit, plus
  // the product with that bit.
  for (unsigned k = 0; k < 4; ++k) {
    std::uint32_t product[16];
    product[0] = 0;
    for (unsigned n = 1; n < 16; ++n) {
      unsigned lowest = static_cast<unsigned>(std::countr_zero(n));
      product[n] = product[n & (n - 1)] ^ basis[4 * k + lowest];
    }
    for (unsigned n = 0; n < 16; ++n) {
      nibble[2 * k][n] = static_cast<std::uint8_t>(product[n]);
      nibble[2 * k + 1][n] = static_cast<std::uint8_t>(product[n] >> 8);
    }
  }
  for (unsigned out = 0; out < 2; ++out) {
    for (unsigned in = 0; in < 2; ++in) {
      std::uint64_t matrix = 0;
      for (unsigned i = 0; i < 8; ++i) {
        std::uint64_t row = 0;
        for (unsigned k = 0; k < 8; ++k)
          row |= std::uint64_t{basis[8 * in + k] >> (8 * out + i) & 1} << k;
        matrix |= row << (8 * (7 - i));
      }
      bit_matrix[2 * out + in] = matrix;
    }
  }
}

}  // namespace qx
