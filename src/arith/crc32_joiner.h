#pragma once

#include <cstdint>

namespace qx {

/// Joins the finished CRC-32 values of pieces into that of the pieces end
/// to end, as crc32_combine does, for the many pieces of slices and
/// stretches: the factor that moves a CRC past a piece of a given length is
/// made once and kept for the two lengths met last, so that a run of
/// pieces of one or two lengths costs one multiplication each.
class crc32_joiner {
 public:
  /// The CRC of A followed by B (length_b bytes), from those of A and B.
  std::uint32_t join(std::uint32_t crc_a, std::uint32_t crc_b,
                     std::uint64_t length_b);

 private:
  struct factor {
    std::uint64_t length = 0;
    std::uint32_t value = 0x80000000u;  // x^0: no bytes
  };
  factor last_[2];
};

}  // namespace qx
