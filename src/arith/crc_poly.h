#pragma once

#include <cstdint>

namespace qx {

// Arithmetic on polynomials over GF(2) modulo the two CRC generators, for
// the folding constants and for moving an accumulator across zero bytes.
//
// CRC-16 values hold x^i at bit i; the generator is x^16 + x^12 + x^5 + 1.
// CRC-32 values are reflected: x^i sits at bit 31 - i, so x^0 is 0x80000000
// and the generator's low terms are 0xEDB88320.

/// a * x mod P16.
constexpr std::uint16_t crc16_times_x(std::uint16_t a) {
  return static_cast<std::uint16_t>((a << 1) ^ ((a & 0x8000) ? 0x1021 : 0));
}

/// a * b mod P16.
constexpr std::uint16_t crc16_multiply(std::uint16_t a, std::uint16_t b) {
  std::uint16_t product = 0;
  for (int i = 15; i >= 0; --i) {
    product = crc16_times_x(product);
    if ((a >> i) & 1) product ^= b;
  }
  return product;
}

/// x^(8n) mod P16, by square-and-multiply over the bits of n.
constexpr std::uint16_t crc16_x_to_bytes(std::uint64_t n) {
  std::uint16_t result = 1;
  std::uint16_t square = 0x0100;  // x^8
  for (; n != 0; n >>= 1) {
    if (n & 1) result = crc16_multiply(result, square);
    square = crc16_multiply(square, square);
  }
  return result;
}

/// x^e mod P16, step by step (for constants with small e).
constexpr std::uint16_t crc16_x_to(unsigned e) {
  std::uint16_t result = 1;
  for (unsigned i = 0; i < e; ++i) result = crc16_times_x(result);
  return result;
}

/// a * x mod P32, reflected.
constexpr std::uint32_t crc32_times_x(std::uint32_t a) {
  return (a >> 1) ^ ((a & 1) ? 0xEDB88320u : 0);
}

/// a * b mod P32, reflected.
constexpr std::uint32_t crc32_multiply(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (int i = 0; i < 32; ++i) {  // from the x^31 coefficient of a down
    product = crc32_times_x(product);
    if ((a >> i) & 1) product ^= b;
  }
  return product;
}

/// x^(8n) mod P32, reflected, by square-and-multiply over the bits of n.
constexpr std::uint32_t crc32_x_to_bytes(std::uint64_t n) {
  std::uint32_t result = 0x80000000u;
  std::uint32_t square = 0x00800000u;  // x^8
  for (; n != 0; n >>= 1) {
    if (n & 1) result = crc32_multiply(result, square);
    square = crc32_multiply(square, square);
  }
  return result;
}

/// x^e mod P32, reflected, step by step (for constants with small e).
constexpr std::uint32_t crc32_x_to(unsigned e) {
  std::uint32_t result = 0x80000000u;
  for (unsigned i = 0; i < e; ++i) result = crc32_times_x(result);
  return result;
}

}  // namespace qx
