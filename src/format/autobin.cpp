/*
 * Builds the text lines of an AUTOBIN block and the CRC digits that complete it. bin_front_of
 * joins lead, signature and "#BIN#" line and records where the zeroed CRC field lies. Once the
 * bytes behind the line are known, bin_crc_field_for yields five digits to write over that field,
 * so the length of the front does not change.
 */
#include "format/autobin.h"

#include <cstdio>

#include "arith/crc.h"
#include "format/version.h"

namespace qx {

namespace {

// Numbers are printed as at least two upper-case hex digits, the split size in decimal.
// header_name is joined on as a string, so its length is not bound by the fixed buffers.
std::string title_line(const std::string& line_sep, const char* what,
                       unsigned number, unsigned count,
                       const std::string& header_name,
                       std::int32_t split_size) {
  char numbers[80];
  std::snprintf(numbers, sizeof numbers, "%s %02Xh of %02Xh of \"", what,
                number, count);
  char size[40];
  std::snprintf(size, sizeof size,
                "\" (splitsize %ld):", static_cast<long>(split_size));
  return line_sep + line_sep + numbers + header_name + size + line_sep +
         line_sep;
}

}  // namespace

std::string bin_title_line(const std::string& line_sep, unsigned part_number,
                           unsigned part_count, const std::string& header_name,
                           std::int32_t split_size) {
  return title_line(line_sep, "Part", part_number, part_count, header_name,
                    split_size);
}

std::string bin_recovery_title_line(const std::string& line_sep,
                                    unsigned recovery_number,
                                    unsigned recovery_count,
                                    const std::string& header_name,
                                    std::int32_t split_size) {
  return title_line(line_sep, "Recovery part", recovery_number, recovery_count,
                    header_name, split_size);
}

std::string bin_signature_line(const std::string& line_sep) {
  return std::string("<QX") + qx_version + "/" + qx_version_date +
         " by VORNIK>" + line_sep;
}

std::string bin_line(std::int64_t length, std::uint32_t dos_time,
                     const std::string& name) {
  char fields[64];
  std::snprintf(fields, sizeof fields, "#BIN#%lld#|00000#$%08X#",
                static_cast<long long>(length), dos_time);
  return fields + name + "\r";
}

// The first "#|" stands before the name, so a name that contains "#|" does not mislead the search.
// The line must come from bin_line: without a match the sum would wrap round to 1.
std::size_t bin_crc_field_offset(const std::string& bin_line) {
  return bin_line.find("#|") + 2;
}

std::string bin_crc_field(std::uint16_t crc) {
  char field[8];
  std::snprintf(field, sizeof field, "%05u", static_cast<unsigned>(crc));
  return field;
}

bin_front bin_front_of(std::string lead, const std::string& line_sep,
                       std::int64_t length, std::uint32_t dos_time,
                       const std::string& name) {
  bin_front f;
  f.bytes = std::move(lead);
  f.bytes += bin_signature_line(line_sep);
  f.signature_end = static_cast<std::int64_t>(f.bytes.size());
  const std::string line = bin_line(length, dos_time, name);
  // Taken before the line is appended, while the size of bytes is still the line's start. With an
  // empty lead and a 30-byte signature line, a length of 2092 puts the field at 30 + 11 = 41.
  f.crc_field =
      static_cast<std::int64_t>(f.bytes.size() + bin_crc_field_offset(line));
  f.bytes += line;
  return f;
}

std::string bin_crc_field_for(std::string_view head, std::uint16_t data_crc16,
                              std::int64_t data_length, std::string_view tail) {
  // Folding starts at zero and the pieces are joined in file order, so the data itself need not be
  // read again. An empty piece has CRC 0 and length 0 and changes nothing.
  std::uint16_t crc = crc16_fold(0, head.data(), head.size());
  crc = crc16_combine(crc, data_crc16, static_cast<std::uint64_t>(data_length));
  crc =
      crc16_combine(crc, crc16_fold(0, tail.data(), tail.size()), tail.size());
  return bin_crc_field(crc);
}

std::string bin_padding(std::int64_t bin_offset) {
  std::int64_t remaining = 256 - bin_offset;
  std::string padding;
  if (remaining <= 0) return padding;
  // Strictly greater, so that at least one byte is left for the closing CR. 176 bytes give two
  // lines of 80, then 15 spaces and a CR; exactly 80 give one line from the code below.
  while (remaining > 80) {
    padding.append(79, ' ');
    padding += '\r';
    remaining -= 80;
  }
  padding.append(static_cast<std::size_t>(remaining - 1), ' ');
  padding += '\r';
  return padding;
}

}  // namespace qx
