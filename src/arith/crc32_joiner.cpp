#include "arith/crc32_joiner.h"

#include <utility>

#include "arith/crc_poly.h"

namespace qx {

std::uint32_t crc32_joiner::join(std::uint32_t crc_a, std::uint32_t crc_b,
                                 std::uint64_t length_b) {
  // The complements taken at both ends cancel: crc(AB) is crc_a moved
  // through |B| zero bytes, plus crc_b; nothing moves 0.
  if (crc_a == 0) return crc_b;
  if (last_[0].length != length_b) {
    std::swap(last_[0], last_[1]);
    if (last_[0].length != length_b)
      last_[0] = {length_b, crc32_x_to_bytes(length_b)};
  }
  return crc32_multiply(crc_a, last_[0].value) ^ crc_b;
}

}  // namespace qx
