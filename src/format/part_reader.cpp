#include "format/part_reader.h"

#include <algorithm>
#include <climits>

#include "arith/byte_order.h"
#include "arith/crc.h"
#include "files/char_classes.h"
#include "files/names.h"
#include "format/header_text.h"

namespace qx {
namespace {

// The conversions of the header text, in the manner of scanf: leading white
// space skipped, an optional sign, digits up to the first non-digit. A
// conversion that finds no digit leaves its field alone; a value too large
// for the field is held at the field's limit.
bool scan_hex(const std::string& text, std::size_t pos, std::uint32_t& out) {
  while (pos < text.size() && is_white_space(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
    negative = text[pos++] == '-';
  std::uint64_t value = 0;
  bool any = false;
  for (; pos < text.size() && hex_digit_value(text[pos]) >= 0; ++pos) {
    const auto digit = static_cast<std::uint64_t>(hex_digit_value(text[pos]));
    value = std::min<std::uint64_t>(value * 16 + digit, UINT32_MAX);
    any = true;
  }
  if (!any) return false;
  out = negative ? UINT32_MAX : static_cast<std::uint32_t>(value);
  return true;
}

bool scan_long(const std::string& text, std::size_t pos, std::int32_t& out) {
  while (pos < text.size() && is_white_space(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
    negative = text[pos++] == '-';
  std::int64_t value = 0;
  bool any = false;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    value = std::min<std::int64_t>(value * 10 + (text[pos] - '0'),
                                   std::int64_t{INT32_MAX} + 1);
    any = true;
  }
  if (!any) return false;
  if (negative) value = -value;
  out = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
  return true;
}

void scan_word(const std::string& text, std::size_t pos, std::size_t limit,
               std::string& out) {
  while (pos < text.size() && is_white_space(text[pos])) ++pos;
  std::size_t end = pos;
  while (end < text.size() && end - pos < limit && !is_white_space(text[end]))
    ++end;
  if (end > pos) out = text.substr(pos, end - pos);
}

// Walks the header text line by line from the LF behind the magic.
void parse_header_text(const std::string& text, part_header& h) {
  int line = 1;
  std::size_t p = 4;
  while (p < text.size()) {
    if (text[p] != '\n') {
      ++p;
      continue;
    }
    ++line;
    const std::size_t start = p + 1;
    if (line == 6) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      h.file_name = text.substr(start, std::min(end - start, name_text_limit));
      fold_83_case(h.file_name);
      p = end;  // the LF that ends the name line closes it
      continue;
    }
    switch (line) {
      case 2:
        scan_hex(text, start, h.part_number);
        break;
      case 3:
        scan_hex(text, start, h.part_count);
        break;
      case 4:
        scan_long(text, start, h.split_size);
        break;
      case 5:
        scan_long(text, start, h.total_length);
        break;
      case 7:
        scan_word(text, start, 14, h.timestamp_text);
        break;
      default:
        break;
    }
    // Going on at the line's second character: an empty line is not counted.
    p = start + 1;
  }
}

// Reads "%x" from the stream into 16 bits and drops the byte behind it.
std::optional<std::uint16_t> read_crc_line(input_stream& in) {
  int c = in.get();
  while (is_white_space(c)) c = in.get();
  std::uint32_t value = 0;
  bool any = false;
  for (; hex_digit_value(c) >= 0; c = in.get()) {
    value = (value << 4) | static_cast<std::uint32_t>(hex_digit_value(c));
    any = true;
  }
  // c is the byte behind the digits, normally the LF: it is dropped.
  if (!any) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::uint32_t read_crc32_line(input_stream& in, std::uint32_t* part_acc) {
  std::string digits(8, '\0');
  for (char& d : digits) d = static_cast<char>(in.get());
  in.get();
  if (part_acc != nullptr) {
    *part_acc = crc32_fold(*part_acc, digits.data(), digits.size());
    *part_acc = crc32_update(*part_acc, 0x0A);
  }
  std::uint32_t value = 0;
  std::size_t nul = digits.find('\0');
  scan_hex(digits.substr(0, nul), 0, value);
  return value;
}

// The little-endian word at the stream's position, taken with get() and
// not with load_u16_le: a byte that the file no longer holds counts as -1,
// so that a word cut short is never a magic word nor the CRC-16 of no data.
int read_u16_le(input_stream& in) {
  int lo = in.get();
  int hi = in.get();
  return lo + 256 * hi;
}

}  // namespace

part_style read_part_style(input_stream& in) {
  int word = read_u16_le(in);
  if (word == old_part_magic) return part_style::old_style;
  if (word == new_part_magic) return part_style::new_style;
  return part_style::not_a_part_file;
}

header_result read_part_header(input_stream& in, part_header& header) {
  // The magic word read before begins the text and the header CRC.
  static_assert(new_part_magic == ('>' | 'Q' << 8));
  std::string text = ">Q";
  std::uint16_t acc = crc16_update(crc16_update(0, '>'), 'Q');
  // However the text ends, its CRC line is read behind it and decides.
  read_header_text(in, text, acc);
  std::optional<std::uint16_t> stored = read_crc_line(in);

  if (text.size() < 4 || ascii_lower(text[2]) != 'x' || text[3] != '<')
    return header_result::not_a_part_file;
  if (!stored || *stored != acc) return header_result::corrupted_header;
  parse_header_text(text, header);
  return header_result::accepted;
}

part_trailer read_part_trailer(input_stream& in, std::uint32_t& part_acc) {
  part_trailer t;
  t.whole_file_crc = read_crc32_line(in, &part_acc);
  t.part_crc = read_crc32_line(in, nullptr);
  return t;
}

old_part_header read_old_part_header(input_stream& in) {
  old_part_header h;
  h.part_count = in.get();
  h.part_number = in.get();
  h.data_crc = static_cast<std::uint16_t>(read_u16_le(in));
  return h;
}

std::optional<std::string> read_old_part_name(input_stream& in) {
  in.get();  // the length byte: the name runs to its NUL
  std::string name;
  for (;;) {
    int c = in.get();
    if (c < 0) return std::nullopt;
    if (c == 0) return name;
    if (name.size() < name_text_limit) name += static_cast<char>(c);
  }
}

void skip_old_part_name(input_stream& in) {
  int length = in.get();
  if (length > 0) in.seek(in.position() + length);
}

std::uint32_t read_old_part_time(input_stream& in) {
  if (!in.seek(6)) return 0;
  int length = in.get();
  if (length < 0 || !in.seek(in.position() + length - 4)) return 0;
  std::uint8_t bytes[4];
  if (in.read(bytes, 4) != 4) return 0;
  return load_u32_le(bytes);
}

}  // namespace qx
