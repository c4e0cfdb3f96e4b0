/*
 * Steps a 32-bit unsigned generator, whose overflow wraps by definition, to fill a string.
 */
#include "support/patterned.h"

namespace qx::testing {

std::string patterned(std::size_t n, std::uint32_t seed) {
  std::string s(n, '\0');
  for (auto& c : s) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return s;
}

}  // namespace qx::testing
