#include "format/galois16.h"

#include <array>
#include <cassert>

namespace qx {
namespace {

// Powers of the generator x and their logarithms. exp holds two periods so
// that a sum of two logarithms needs no reduction.
struct gf16_tables {
  std::array<std::uint16_t, 2 * 65535> exp{};
  std::array<std::uint16_t, 65536> log{};

  gf16_tables() {
    std::uint32_t value = 1;
    for (std::uint32_t i = 0; i < 65535; ++i) {
      exp[i] = exp[i + 65535] = static_cast<std::uint16_t>(value);
      log[value] = static_cast<std::uint16_t>(i);
      value <<= 1;
      if (value & 0x10000) value ^= gf16_polynomial;
    }
  }
};

const gf16_tables& tables() {
  static const gf16_tables built;
  return built;
}

}  // namespace

std::uint16_t gf16_multiply(std::uint16_t a, std::uint16_t b) {
  if (a == 0 || b == 0) return 0;
  const gf16_tables& t = tables();
  return t.exp[t.log[a] + t.log[b]];
}

std::uint16_t gf16_inverse(std::uint16_t a) {
  assert(a != 0);
  const gf16_tables& t = tables();
  return t.exp[65535 - t.log[a]];
}

std::uint16_t gf16_divide(std::uint16_t a, std::uint16_t b) {
  return gf16_multiply(a, gf16_inverse(b));
}

void gf16_multiply_add(std::uint16_t c, const std::uint8_t* from,
                       std::uint8_t* to, std::size_t bytes) {
  assert(bytes % 2 == 0);
  if (c == 0) return;
  // The product of c and a word is the XOR of its products with the low
  // and the high byte.
  std::array<std::uint16_t, 256> low;
  std::array<std::uint16_t, 256> high;
  for (unsigned b = 0; b < 256; ++b) {
    low[b] = gf16_multiply(c, static_cast<std::uint16_t>(b));
    high[b] = gf16_multiply(c, static_cast<std::uint16_t>(b << 8));
  }
  for (std::size_t i = 0; i < bytes; i += 2) {
    std::uint16_t product = low[from[i]] ^ high[from[i + 1]];
    to[i] ^= static_cast<std::uint8_t>(product);
    to[i + 1] ^= static_cast<std::uint8_t>(product >> 8);
  }
}

}  // namespace qx
