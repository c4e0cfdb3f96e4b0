#include "support/reference_recovery.h"

#include <cstdio>

#include "support/reference_parts.h"

namespace qx::testing {

std::uint16_t reference_gf16_multiply(std::uint16_t a, std::uint16_t b) {
  std::uint32_t x = a;
  std::uint32_t product = 0;
  for (std::uint32_t y = b; y != 0; y >>= 1) {
    if (y & 1) product ^= x;
    x <<= 1;
    if (x & 0x10000) x ^= 0x1100B;
  }
  return static_cast<std::uint16_t>(product);
}

namespace {

// a^(2^16 - 2), the inverse of a non-zero a.
std::uint16_t inverse(std::uint16_t a) {
  std::uint16_t result = 1;
  for (std::uint32_t e = 0xFFFE; e != 0; e >>= 1) {
    if (e & 1) result = reference_gf16_multiply(result, a);
    a = reference_gf16_multiply(a, a);
  }
  return result;
}

}  // namespace

std::uint16_t reference_recovery_coefficient(unsigned j, unsigned i) {
  const auto x = static_cast<std::uint16_t>(256 + j);
  const auto y = static_cast<std::uint16_t>(i);
  return reference_gf16_multiply(inverse(static_cast<std::uint16_t>(x ^ y)),
                                 static_cast<std::uint16_t>(256 ^ y));
}

std::string reference_recovery_data(const std::string& source,
                                    std::int32_t split_size, unsigned j) {
  const std::size_t size = static_cast<std::size_t>(split_size + 1) / 2 * 2;
  const std::size_t step = static_cast<std::size_t>(split_size);
  std::string out(size, '\0');
  for (unsigned i = 0; std::size_t{i} * step < source.size(); ++i) {
    std::string block = source.substr(i * step, step);
    block.resize(size, '\0');
    const std::uint16_t c = reference_recovery_coefficient(j, i);
    for (std::size_t w = 0; w < size; w += 2) {
      const auto word = static_cast<std::uint16_t>(
          static_cast<unsigned char>(block[w]) |
          static_cast<unsigned char>(block[w + 1]) << 8);
      const std::uint16_t m = reference_gf16_multiply(c, word);
      out[w] = static_cast<char>(out[w] ^ static_cast<char>(m & 0xFF));
      out[w + 1] = static_cast<char>(out[w + 1] ^ static_cast<char>(m >> 8));
    }
  }
  return out;
}

std::string reference_recovery_part(const std::string& source,
                                    std::int32_t split_size, unsigned j,
                                    unsigned count,
                                    const std::string& file_name,
                                    const std::string& timestamp_text) {
  const std::size_t step = static_cast<std::size_t>(split_size);
  const std::size_t parts = (source.size() + step - 1) / step;
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "%02X\n%02X\n%02X\n%ld\n%zu\n", j + 1,
                count, static_cast<unsigned>(parts),
                static_cast<long>(split_size), source.size());
  char whole[16];
  std::snprintf(whole, sizeof whole, "%08X\n", reference_crc32(source));
  std::string text = std::string(">QXR<\n") + numbers + file_name + "\n" +
                     timestamp_text + "\n" + whole + ".QX V2.00g (20000310)\n" +
                     '\0';
  char crc16[8];
  std::snprintf(crc16, sizeof crc16, "%04X\n", reference_crc16(text));
  std::string part =
      text + crc16 + reference_recovery_data(source, split_size, j);
  char crc32[16];
  std::snprintf(crc32, sizeof crc32, "%08X\n", reference_crc32(part));
  return part + crc32;
}

}  // namespace qx::testing
