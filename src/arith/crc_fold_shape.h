#pragma once

#include <cstddef>
#include <cstdint>

#include "arith/crc_poly.h"
#include "arith/crc_slice.h"

namespace qx {

// What the carry-less multiply kernels of every architecture share. A
// register holds 16 message bytes as a polynomial of degree below 128.
// Moving it ahead of the next F bytes multiplies it by x^(8F): each 64-bit
// half is multiplied by its own constant of degree below 32, and the two
// products, both of degree below 128, are added to the block F bytes on.
// Several registers fold side by side to keep the multipliers busy; at the
// end they are folded into one. Its 16 bytes, run through the slicing
// kernel from 0, give the accumulator after all bytes folded so far (the
// slicing kernel reduces them modulo P), and the last < 16 bytes follow
// the same way. Each kernel adds to a shape how the accumulator enters the
// first register (`seed`) and leaves the last (`finish`).
struct crc_fold_constants {
  std::uint64_t low;   // multiplier of the low 64 bits
  std::uint64_t high;  // multiplier of the high 64 bits
};

// CRC-16 blocks are byte-reversed on loading so that bit i of the register
// is x^i; the high half is then the part that carries x^64.
struct crc16_fold_shape {
  using value = std::uint16_t;
  static constexpr bool reversed = true;
  static constexpr crc_fold_constants by(unsigned bytes) {
    return {crc16_x_to(8 * bytes), crc16_x_to(8 * bytes + 64)};
  }
  static std::uint16_t fold_slice16(std::uint16_t crc, const std::uint8_t* p,
                                    std::size_t n) {
    return crc16_fold_slice16(crc, p, n);
  }
  /// The accumulator from the last register's 16 bytes, x^0 last, and the
  /// n bytes after them.
  static std::uint16_t from_register(const std::uint8_t* block,
                                     const std::uint8_t* p, std::size_t n) {
    return crc16_fold_slice16(crc16_fold_slice16(0, block, 16), p, n);
  }
};

// CRC-32 blocks are loaded as they stand, reflected: bit i of the register
// is x^(127 - i), so the low half carries x^64. The product of two reflected
// 64-bit values comes out multiplied by x (one bit off), hence one power
// less in each constant. A reflected 64-bit value keeps its terms below x^32
// in its upper half, which is where the 32-bit constant goes.
struct crc32_fold_shape {
  using value = std::uint32_t;
  static constexpr bool reversed = false;
  static constexpr std::uint64_t upper_half(std::uint32_t r) {
    return std::uint64_t{r} << 32;
  }
  static constexpr crc_fold_constants by(unsigned bytes) {
    return {upper_half(crc32_x_to(8 * bytes + 63)),
            upper_half(crc32_x_to(8 * bytes - 1))};
  }
  static std::uint32_t fold_slice16(std::uint32_t crc, const std::uint8_t* p,
                                    std::size_t n) {
    return crc32_fold_slice16(crc, p, n);
  }
  /// The accumulator from the last register's 16 bytes, as they stand, and
  /// the n bytes after them.
  static std::uint32_t from_register(const std::uint8_t* block,
                                     const std::uint8_t* p, std::size_t n) {
    return crc32_fold_slice16(crc32_fold_slice16(0, block, 16), p, n);
  }
};

}  // namespace qx
