/*
 * Steps, folds and joins CRC-16 and CRC-32 accumulators. Folding goes through a kernel picked on
 * the first call and kept in a function's static, while shifting and combining multiply by a power
 * of x and so never touch the data.
 */
#include "arith/crc.h"

#include "arith/crc_kernel.h"
#include "arith/crc_poly.h"
#include "arith/crc_slice.h"

namespace qx {

// The byte enters at the low end as the top byte leaves through the table: 0x0012 followed by 0x34
// gives 0x1234, as a top byte of zero adds nothing.
std::uint16_t crc16_update(std::uint16_t crc, std::uint8_t byte) {
  return static_cast<std::uint16_t>(((crc << 8) | byte) ^
                                    crc16_slice_table[0][crc >> 8]);
}

// Bits run the other way here, so the byte meets the low end and the accumulator shifts right.
std::uint32_t crc32_update(std::uint32_t crc, std::uint8_t byte) {
  return (crc >> 8) ^ crc32_slice_table[0][(crc ^ byte) & 0xFF];
}

std::uint16_t crc16_fold(std::uint16_t crc, const void* data, std::size_t n) {
  // Initialised once, even when several threads make the first call together.
  static const crc16_fold_function fold =
      crc16_kernel_function(crc16_chosen_kernel());
  return fold(crc, static_cast<const std::uint8_t*>(data), n);
}

std::uint32_t crc32_fold(std::uint32_t crc, const void* data, std::size_t n) {
  static const crc32_fold_function fold =
      crc32_kernel_function(crc32_chosen_kernel());
  return fold(crc, static_cast<const std::uint8_t*>(data), n);
}

std::uint16_t crc16_fold_copy(std::uint16_t crc, void* dest, const void* src,
                              std::size_t n) {
  static const crc16_fold_copy_function fold_copy =
      crc16_kernel_copy_function(crc16_chosen_kernel());
  return fold_copy(crc, static_cast<std::uint8_t*>(dest),
                   static_cast<const std::uint8_t*>(src), n);
}

std::uint32_t crc32_fold_copy(std::uint32_t crc, void* dest, const void* src,
                              std::size_t n) {
  static const crc32_fold_copy_function fold_copy =
      crc32_kernel_copy_function(crc32_chosen_kernel());
  return fold_copy(crc, static_cast<std::uint8_t*>(dest),
                   static_cast<const std::uint8_t*>(src), n);
}

std::uint16_t crc16_shift(std::uint16_t crc, std::uint64_t n) {
  return crc16_multiply(crc, crc16_x_to_bytes(n));
}

// length_b counts the bytes behind crc_b, which must have been started from zero for the sum to
// hold.
std::uint16_t crc16_combine(std::uint16_t crc_a, std::uint16_t crc_b,
                            std::uint64_t length_b) {
  return static_cast<std::uint16_t>(crc16_shift(crc_a, length_b) ^ crc_b);
}

std::uint32_t crc32_combine(std::uint32_t crc_a, std::uint32_t crc_b,
                            std::uint64_t length_b) {
  // The complements taken at both ends cancel: crc(AB) is crc_a moved
  // through |B| zero bytes, plus crc_b.
  return crc32_multiply(crc_a, crc32_x_to_bytes(length_b)) ^ crc_b;
}

}  // namespace qx
