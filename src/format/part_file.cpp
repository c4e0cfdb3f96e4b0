/*
 * Builds the bytes that surround the data in a part file, and the file name extensions of a set.
 * New-style headers grow in layers: the signature line ends the text, and the text with its NUL
 * goes under the header CRC. The functions only return strings, except patch_old_part_crc, which
 * writes into an output stream.
 */
#include "format/part_file.h"

#include <cassert>
#include <cstdio>

#include "arith/byte_order.h"
#include "arith/crc.h"
#include "format/version.h"

namespace qx {

std::string set_file_suffix(char letter, unsigned k) {
  const bool upper = letter >= 'A' && letter <= 'Z';
  char suffix[8];
  // The mask keeps the number at two digits: 256 gives 00, and 171 with 'B' gives ".BAB".
  std::snprintf(suffix, sizeof suffix, upper ? ".%c%02X" : ".%c%02x", letter,
                k & 0xFFu);
  return suffix;
}

std::string part_file_suffix(unsigned k) {
  return set_file_suffix('b', k);
}

std::string upper_part_file_suffix(unsigned k) {
  return set_file_suffix('B', k);
}

std::string part_file_name(const std::string& base, unsigned k) {
  return base + part_file_suffix(k);
}

std::string part_signature_line() {
  return std::string(".QX V") + qx_version + " (" + qx_version_date + ")\n";
}

std::string part_header_text(const part_header& header) {
  // At most 43 bytes are used: two numbers of 8 hex digits, two of 11 characters with sign, four
  // LFs and the NUL.
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%02X\n%02X\n%ld\n%ld\n",
                static_cast<unsigned>(header.part_number),
                static_cast<unsigned>(header.part_count),
                static_cast<long>(header.split_size),
                static_cast<long>(header.total_length));
  std::string text = ">QX<\n";
  text += numbers;
  text += header.file_name;
  text += '\n';
  text += header.timestamp_text;
  text += '\n';
  text += part_signature_line();
  // Strictly less, so that the NUL added later still fits the buffer that read_header_text
  // assumes.
  assert(text.size() < part_header_buffer);
  return text;
}

std::string part_header_bytes(const part_header& header) {
  std::string bytes = part_header_text(header);
  // Must come before the CRC is taken, because the reader folds the NUL too.
  bytes += '\0';
  std::uint16_t crc = crc16_fold(0, bytes.data(), bytes.size());
  char line[8];
  std::snprintf(line, sizeof line, "%04X\n", crc);
  return bytes + line;
}

std::string part_trailer_bytes(std::uint32_t whole_file_acc,
                               std::uint32_t part_acc) {
  char line[24];
  std::snprintf(line, sizeof line, "%08X\n", ~whole_file_acc);
  // The part CRC also covers the first line with its LF, 9 bytes, so it can be finished only now.
  // The second line then starts over the first one's terminator.
  part_acc = crc32_fold(part_acc, line, 9);
  std::snprintf(line + 9, sizeof line - 9, "%08X\n", ~part_acc);
  return std::string(line, 18);
}

std::string old_part_header_bytes(std::uint32_t part_count,
                                  std::uint32_t part_number,
                                  const std::string& file_name, bool last_part,
                                  std::uint32_t dos_time,
                                  std::uint16_t data_crc) {
  // The length byte counts the name, its NUL and the time of the last part.
  assert(file_name.size() + 5 <= 0xFF);
  std::string bytes;
  append_u16_le(bytes, old_part_magic);
  bytes += static_cast<char>(part_count & 0xFF);
  bytes += static_cast<char>(part_number & 0xFF);
  append_u16_le(bytes, data_crc);
  // For "demo.txt" this is 8 + 1 = 9, or 8 + 5 = 13 in the last part, where four time bytes follow
  // the NUL.
  bytes += static_cast<char>(file_name.size() + (last_part ? 5 : 1));
  bytes += file_name;
  bytes += '\0';
  if (last_part) append_u32_le(bytes, dos_time);
  return bytes;
}

void patch_old_part_crc(output_stream& out, std::int64_t position,
                        std::uint16_t data_crc) {
  std::string word;
  append_u16_le(word, data_crc);
  out.patch(position, word.data(), word.size());
}

}  // namespace qx
