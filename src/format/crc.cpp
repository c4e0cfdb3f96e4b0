/*
 * Computes CRC-16 and CRC-32 a byte at a time from tables built at compile time, and joins the
 * CRCs of adjacent pieces. The fold functions run the update functions over a buffer; starting
 * value and any final inversion are left to the caller.
 */
#include "format/crc.h"

#include <array>

namespace qx {
namespace {

constexpr std::array<std::uint16_t, 256> make_crc16_table() {
  std::array<std::uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i << 8;
    for (int k = 0; k < 8; ++k) c = (c & 0x8000) ? ((c << 1) ^ 0x1021) : (c << 1);
    // The cast drops the bits shifted out above bit 15. For i = 1, seven shifts reach 0x8000 and
    // the eighth leaves 0x1021.
    t[i] = static_cast<std::uint16_t>(c);
  }
  return t;
}

constexpr std::array<std::uint32_t, 256> make_crc32_table() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? ((c >> 1) ^ 0xEDB88320u) : (c >> 1);
    t[i] = c;
  }
  return t;
}

constexpr auto crc16_table = make_crc16_table();
constexpr auto crc32_table = make_crc32_table();

}  // namespace

std::uint16_t crc16_update(std::uint16_t crc, std::uint8_t byte) {
  // The new byte enters at the low end, so from zero the first two bytes merely fill the register:
  // "AB" gives 0x4142.
  return static_cast<std::uint16_t>(((crc << 8) | byte) ^
                                    crc16_table[crc >> 8]);
}

std::uint32_t crc32_update(std::uint32_t crc, std::uint8_t byte) {
  return (crc >> 8) ^ crc32_table[(crc ^ byte) & 0xFF];
}

std::uint16_t crc16_fold(std::uint16_t crc, const void* data, std::size_t n) {
  auto* p = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < n; ++i) crc = crc16_update(crc, p[i]);
  return crc;
}

std::uint32_t crc32_fold(std::uint32_t crc, const void* data, std::size_t n) {
  auto* p = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < n; ++i) crc = crc32_update(crc, p[i]);
  return crc;
}

std::uint16_t crc16_shift(std::uint16_t crc, std::uint64_t n) {
  for (std::uint64_t i = 0; i < n; ++i) crc = crc16_update(crc, 0);
  return crc;
}

// crc_b must have been started at zero, or its starting value would be mixed in. The time taken
// grows with length_b.
std::uint16_t crc16_combine(std::uint16_t crc_a, std::uint16_t crc_b,
                            std::uint64_t length_b) {
  return static_cast<std::uint16_t>(crc16_shift(crc_a, length_b) ^ crc_b);
}

std::uint32_t crc32_combine(std::uint32_t crc_a, std::uint32_t crc_b,
                            std::uint64_t length_b) {
  // By linearity: crc(AB) = crc_a moved through |B| zero bytes, xor crc_b.
  for (std::uint64_t i = 0; i < length_b; ++i) crc_a = crc32_update(crc_a, 0);
  return crc_a ^ crc_b;
}

}  // namespace qx
