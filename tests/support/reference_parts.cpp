/*
 * Builds complete split parts, recovery parts and #BIN# blocks in memory from a source string.
 * Each checksum covers an exact range of bytes, so the order in which the pieces are joined
 * matters. The 16-bit checksum and the field arithmetic are worked out bit by bit, while the
 * 32-bit checksum comes from zlib. A recovery part combines all data parts with field coefficients
 * and, except in version 1, has room for a table of slice checksums.
 */
#include "support/reference_parts.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace qx::testing {

// No zero bits are appended after the message, so a message of two bytes is its own remainder: AB
// gives 4142 hex. Empty input gives 0.
std::uint16_t reference_crc16(const std::string& bytes) {
  // The accumulator is the message read as a polynomial, modulo P: shift
  // each bit in at the bottom, reduce when x^16 falls out at the top.
  std::uint32_t acc = 0;
  for (char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    for (int bit = 7; bit >= 0; --bit) {
      acc = (acc << 1) | ((c >> bit) & 1u);
      if (acc & 0x10000u) acc ^= 0x11021u;
    }
  }
  return static_cast<std::uint16_t>(acc);
}

std::uint32_t reference_crc32(const std::string& bytes) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
            static_cast<uInt>(bytes.size())));
}

// Rounds up: 12000 bytes at 5000 give 16999 / 5000 = 3. An empty source gives 0 parts, and
// split_size must not be 0.
int reference_set::part_count() const {
  const auto size = static_cast<std::size_t>(split_size);
  return static_cast<int>((source.size() + size - 1) / size);
}

// k counts from 1. The last part ends with the source: of 12000 bytes at 5000, part 3 starts at
// 10000 and holds 2000. A start past the end makes substr throw.
std::string reference_set::data(int k) const {
  const auto size = static_cast<std::size_t>(split_size);
  return source.substr(static_cast<std::size_t>(k - 1) * size, size);
}

std::string reference_header_text(unsigned k, unsigned count, long split_size,
                                  long total_length,
                                  const std::string& file_name,
                                  const std::string& timestamp_text) {
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%02X\n%02X\n%ld\n%ld\n", k, count,
                split_size, total_length);
  return std::string(">QX<\n") + numbers + file_name + "\n" + timestamp_text +
         "\n.QX V2.00g (20000310)\n";
}

std::string reference_new_part(const std::string& header_text,
                               const std::string& data,
                               std::uint32_t whole_file_crc) {
  std::string text = header_text;
  text += '\0';
  char line[16];
  std::snprintf(line, sizeof line, "%04X\n", reference_crc16(text));
  char whole[16];
  std::snprintf(whole, sizeof whole, "%08X\n", whole_file_crc);
  char own[16];
  // Covers the data and the line with the other CRC, but not the header, which has its own CRC-16.
  std::snprintf(own, sizeof own, "%08X\n", reference_crc32(data + whole));
  return text + line + data + whole + own;
}

// The CRC passed on covers the source from its start through part k, not the part alone; for the
// last part that is the whole file.
std::string reference_set::new_style(int k) const {
  std::string upto = source.substr(
      0, static_cast<std::size_t>(k) * static_cast<std::size_t>(split_size));
  return reference_new_part(
      reference_header_text(static_cast<unsigned>(k),
                            static_cast<unsigned>(part_count()), split_size,
                            static_cast<long>(source.size()), file_name,
                            timestamp_text),
      data(k), reference_crc32(upto));
}

std::string reference_set::old_style(int k) const {
  bool last = k == part_count();
  std::string d = data(k);
  std::uint16_t crc = reference_crc16(d);
  std::string part = "ie";
  part += static_cast<char>(part_count());
  part += static_cast<char>(k);
  part += static_cast<char>(crc & 0xFF);
  part += static_cast<char>(crc >> 8);
  // Counts the name, its NUL and, in the last part, the 4 bytes of dos_time: a name of 5 letters
  // gives 6, or 10 in the last part.
  part += static_cast<char>(file_name.size() + (last ? 5 : 1));
  part += file_name;
  part += '\0';
  if (last)
    for (int shift = 0; shift < 32; shift += 8)
      part += static_cast<char>((dos_time >> shift) & 0xFF);
  return part + d;
}

std::string reference_bin_block(const std::string& in_front,
                                const std::string& payload,
                                std::uint32_t dos_time,
                                const std::string& name) {
  char line[80];
  // Only the payload is counted and checksummed; in_front stands outside both.
  std::snprintf(line, sizeof line, "#BIN#%zu#|%05u#$%08X#", payload.size(),
                static_cast<unsigned>(reference_crc16(payload)), dos_time);
  return in_front + line + name + "\r" + payload;
}

}  // namespace qx::testing

namespace qx::testing {

// Multiplies without carries, then clears bits 31 to 16 from the top with the polynomial 1100B
// hex: 8000 times 2 is 10000, which reduces to 100B.
std::uint16_t reference_gf16_multiply(std::uint16_t a, std::uint16_t b) {
  std::uint32_t product = 0;
  for (int bit = 0; bit < 16; ++bit)
    if (b & (1u << bit)) product ^= static_cast<std::uint32_t>(a) << bit;
  for (int bit = 31; bit >= 16; --bit)
    if (product & (1u << bit)) product ^= 0x1100Bu << (bit - 16);
  return static_cast<std::uint16_t>(product);
}

namespace {

// a^(2^16 - 2), the inverse of a, by squaring and multiplying.
std::uint16_t reference_inverse(std::uint16_t a) {
  std::uint16_t result = 1;
  for (int bit = 15; bit >= 0; --bit) {
    result = reference_gf16_multiply(result, result);
    if ((0xFFFEu >> bit) & 1u) result = reference_gf16_multiply(result, a);
  }
  return result;
}

}  // namespace

// With 5000 bytes and 3 parts, s0 is 5000 / 800 = 6, per is 834, size rounds up to 1024 and count
// is 5. Where s0 is 0 or 1, the part is one slice, not rounded to 512.
reference_slices reference_slice_layout(long split_size, long parts) {
  const auto coded = static_cast<std::size_t>(split_size + split_size % 2);
  const long s0 = std::min(1024L, split_size / (200 * (parts + 1)));
  if (s0 <= 1) return {coded, 1};
  const std::size_t per =
      (coded + static_cast<std::size_t>(s0) - 1) / static_cast<std::size_t>(s0);
  const std::size_t size = (per + 511) / 512 * 512;
  return {size, (coded + size - 1) / size};
}

namespace {

// The CRC of each slice of bytes, the slices past its end empty.
void append_slice_crcs(std::string& table, const std::string& bytes,
                       reference_slices slices) {
  for (std::size_t s = 0; s < slices.count; ++s) {
    // Clamped, as substr throws for a start past the end; an empty slice has CRC 0.
    const std::size_t from = std::min(bytes.size(), s * slices.size);
    const std::uint32_t crc = reference_crc32(bytes.substr(from, slices.size));
    for (int shift = 0; shift < 32; shift += 8)
      table += static_cast<char>((crc >> shift) & 0xFF);
  }
}

}  // namespace

std::string reference_recovery_part(const reference_set& set, unsigned j,
                                    unsigned count, unsigned version) {
  const int parts = set.part_count();
  const auto size = static_cast<std::size_t>(set.split_size);
  const std::size_t coded = size + size % 2;
  std::string data(coded, '\0');
  // With j from 1 and at most 256 parts, x starts at 256 and y stays below it, so x ^ y is not 0
  // and has an inverse. For j = 1 every coefficient is 1, which makes that recovery part the plain
  // XOR of the blocks.
  const auto x = static_cast<std::uint16_t>(255 + j);
  for (int i = 0; i < parts; ++i) {
    const auto y = static_cast<std::uint16_t>(i);
    const std::uint16_t c = reference_gf16_multiply(
        static_cast<std::uint16_t>(256 ^ y), reference_inverse(x ^ y));
    std::string block = set.data(i + 1);
    // Zero bytes fill a short last part or an odd size, so that the loop below reads whole
    // little-endian 16-bit words.
    block.resize(coded, '\0');
    for (std::size_t w = 0; w < coded; w += 2) {
      auto word = static_cast<std::uint16_t>(
          static_cast<unsigned char>(block[w]) |
          static_cast<unsigned char>(block[w + 1]) << 8);
      std::uint16_t product = reference_gf16_multiply(c, word);
      data[w] = static_cast<char>(data[w] ^ (product & 0xFF));
      data[w + 1] = static_cast<char>(data[w + 1] ^ (product >> 8));
    }
  }
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%02X\n%02X\n%02X\n%ld\n%ld\n", j,
                count, static_cast<unsigned>(parts),
                static_cast<long>(set.split_size),
                static_cast<long>(set.source.size()));
  char whole[16];
  std::snprintf(whole, sizeof whole, "%08X\n", reference_crc32(set.source));
  const reference_slices slices = reference_slice_layout(set.split_size, parts);
  const std::string slice_line =
      version == 1 ? "" : std::to_string(slices.size) + "\n";
  std::string text = std::string(version == 1 ? ">QXR<\n" : ">QXR2<\n") +
                     numbers + set.file_name + "\n" + set.timestamp_text +
                     "\n" + whole + slice_line + ".QX V2.00g (20000310)\n";
  text += '\0';
  char line[16];
  std::snprintf(line, sizeof line, "%04X\n", reference_crc16(text));
  std::string part = text + line;
  if (version != 1) {
    std::string table;
    // With a single slice the table stays empty, yet its CRC line is still written, as 00000000.
    // With 3 parts of 5 slices it holds (3 + 1) * 5 * 4 = 80 bytes.
    if (slices.count > 1) {
      for (int i = 0; i < parts; ++i)
        append_slice_crcs(table, set.data(i + 1), slices);
      append_slice_crcs(table, data, slices);
    }
    char table_crc[16];
    std::snprintf(table_crc, sizeof table_crc, "%08X\n",
                  reference_crc32(table));
    part += table + table_crc;
  }
  part += data;
  char own[16];
  // Unlike the last line of a new-style part, this one covers everything before it, header
  // included.
  std::snprintf(own, sizeof own, "%08X\n", reference_crc32(part));
  return part + own;
}

std::string set_file_name(const std::string& base, char letter, unsigned k) {
  char suffix[8];
  // The number is in lower-case hex: letter b gives .b03 for k = 3 and .b0a for k = 10.
  std::snprintf(suffix, sizeof suffix, ".%c%02x", letter, k);
  return base + suffix;
}

}  // namespace qx::testing
