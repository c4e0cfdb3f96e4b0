/*
 * Adds the products of a source and each factor to the factor's destination with plain table
 * lookups. gf16_fold_scalar keeps one byte_tables on its stack, which spread fills anew for each
 * nonzero factor before multiply_add reads it. The source is therefore walked once per such
 * destination.
 */
#include "arith/gf16_scalar.h"

namespace qx {
namespace {

struct byte_tables {
  std::uint16_t low[256];   // c * b
  std::uint16_t high[256];  // c * (b << 8)
};

// A byte's product is the XOR of the products of its two nibbles. For b = 0x53, low[b] joins c *
// 0x3 and c * 0x50, and high[b] joins c * 0x300 and c * 0x5000.
void spread(const gf16_multiplier& m, byte_tables& t) {
  for (unsigned b = 0; b < 256; ++b) {
    unsigned n0 = b & 0xF;
    unsigned n1 = b >> 4;
    t.low[b] =
        static_cast<std::uint16_t>((m.nibble[0][n0] ^ m.nibble[2][n1]) |
                                   (m.nibble[1][n0] ^ m.nibble[3][n1]) << 8);
    t.high[b] =
        static_cast<std::uint16_t>((m.nibble[4][n0] ^ m.nibble[6][n1]) |
                                   (m.nibble[5][n0] ^ m.nibble[7][n1]) << 8);
  }
}

void multiply_add(const byte_tables& t, const std::uint8_t* from,
                  std::uint8_t* to, std::size_t bytes) {
  // Four words a step; the source word is read before the destination
  // word is written, which lets the two be the same.
  std::size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    // The word 0x1234 lies in memory as 0x34, 0x12, so its product is low[0x34] ^ high[0x12].
    unsigned p0 = t.low[from[i]] ^ t.high[from[i + 1]];
    unsigned p1 = t.low[from[i + 2]] ^ t.high[from[i + 3]];
    unsigned p2 = t.low[from[i + 4]] ^ t.high[from[i + 5]];
    unsigned p3 = t.low[from[i + 6]] ^ t.high[from[i + 7]];
    to[i] ^= static_cast<std::uint8_t>(p0);
    to[i + 1] ^= static_cast<std::uint8_t>(p0 >> 8);
    to[i + 2] ^= static_cast<std::uint8_t>(p1);
    to[i + 3] ^= static_cast<std::uint8_t>(p1 >> 8);
    to[i + 4] ^= static_cast<std::uint8_t>(p2);
    to[i + 5] ^= static_cast<std::uint8_t>(p2 >> 8);
    to[i + 6] ^= static_cast<std::uint8_t>(p3);
    to[i + 7] ^= static_cast<std::uint8_t>(p3 >> 8);
  }
  // Up to three words are left: 14 bytes make one step of four words and three single ones. An odd
  // count would read and write one byte past the range.
  for (; i < bytes; i += 2) {
    unsigned p = t.low[from[i]] ^ t.high[from[i + 1]];
    to[i] ^= static_cast<std::uint8_t>(p);
    to[i + 1] ^= static_cast<std::uint8_t>(p >> 8);
  }
}

}  // namespace

void gf16_fold_scalar(const gf16_multiplier* factors, std::size_t count,
                      const std::uint8_t* from, std::uint8_t* const* to,
                      std::size_t bytes) {
  byte_tables t;
  for (std::size_t j = 0; j < count; ++j) {
    // Zero times the source adds nothing, so the destination already holds its result.
    if (factors[j].factor == 0) continue;
    spread(factors[j], t);
    multiply_add(t, from, to[j], bytes);
  }
}

}  // namespace qx
