/*
 * Multiplies, inverts and divides field words through logarithms, and passes whole byte ranges on
 * to gf16_fold. The word functions share one set of tables, built on first use and constant
 * afterwards. Division multiplies by the inverse, so it shares the inverse's ban on zero.
 */
#include "arith/galois16.h"

#include <array>
#include <cassert>

#include "arith/gf16_kernel.h"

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
  // log[0] keeps its initial 0, the same as log[1], so zero operands must leave here.
  if (a == 0 || b == 0) return 0;
  const gf16_tables& t = tables();
  return t.exp[t.log[a] + t.log[b]];
}

std::uint16_t gf16_inverse(std::uint16_t a) {
  assert(a != 0);
  const gf16_tables& t = tables();
  // For a == 1 the index is 65535, the start of the second period, where exp holds 1 again.
  return t.exp[65535 - t.log[a]];
}

std::uint16_t gf16_divide(std::uint16_t a, std::uint16_t b) {
  return gf16_multiply(a, gf16_inverse(b));
}

void gf16_multiply_add(std::uint16_t c, const std::uint8_t* from,
                       std::uint8_t* to, std::size_t bytes) {
  assert(bytes % 2 == 0);
  if (c == 0) return;
  const gf16_multiplier factor(c);
  gf16_fold({&factor, 1}, from, {&to, 1}, bytes);
}

}  // namespace qx
