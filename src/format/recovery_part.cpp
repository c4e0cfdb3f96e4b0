/*
 * Builds and checks the bytes around a recovery part's data: the header text with its CRC-16 line,
 * the slice table with its CRC-32 line, and the trailer. The writing functions keep no state and
 * return strings made from the values passed in. Reading runs through one stream in file order:
 * read_recovery_header starts the CRC-32 accumulator, read_slice_table continues it, the caller
 * folds in the recovery data, and read_recovery_trailer compares the result. Both sides compute
 * the slice layout with slice_layout_for, so changing that rule changes which version 2 parts are
 * accepted.
 */
#include "format/recovery_part.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "arith/byte_order.h"
#include "arith/crc.h"
#include "arith/erasure_code.h"
#include "files/char_classes.h"
#include "files/names.h"
#include "format/header_text.h"
#include "format/part_file.h"

namespace qx {
namespace {

constexpr std::string_view recovery_magic_v1 = ">QXR<";
constexpr std::string_view recovery_magic_v2 = ">QXR2<";

std::string recovery_header_text(const recovery_header& header) {
  // Three hex lines of at most 9 characters and two decimal lines of at most 12 make 51, so the
  // text and its NUL fit.
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "%02X\n%02X\n%02X\n%ld\n%ld\n",
                static_cast<unsigned>(header.recovery_number),
                static_cast<unsigned>(header.recovery_count),
                static_cast<unsigned>(header.part_count),
                static_cast<long>(header.split_size),
                static_cast<long>(header.total_length));
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08X\n",
                static_cast<unsigned>(header.whole_file_crc));
  std::string text(header.version == 1 ? recovery_magic_v1 : recovery_magic_v2);
  text += '\n';
  text += numbers;
  text += header.file_name;
  text += '\n';
  text += header.timestamp_text;
  text += '\n';
  text += crc;
  if (header.version != 1) {
    text += std::to_string(header.slice_size);
    text += '\n';
  }
  text += part_signature_line();
  return text;
}

std::string crc16_line(std::uint16_t crc) {
  char line[8];
  std::snprintf(line, sizeof line, "%04X\n", static_cast<unsigned>(crc));
  return line;
}

// The line of a finished CRC-32.
std::string crc32_line(std::uint32_t crc) {
  char line[16];
  std::snprintf(line, sizeof line, "%08X\n", static_cast<unsigned>(crc));
  return std::string(line, recovery_trailer_size);
}

// The next n bytes; one that the file no longer holds is 0xFF, which no
// line of a recovery part holds.
std::string read_bytes(input_stream& in, std::size_t n) {
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(in.get());
  return bytes;
}

// True for empty text too, which lets an empty timestamp through; read_decimal tests for emptiness
// itself.
bool all_digits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Two or eight upper-case hexadecimal digits, as the writer puts them.
bool read_hex(std::string_view text, std::size_t digits, std::uint32_t& out) {
  if (text.size() != digits) return false;
  std::uint32_t value = 0;
  for (char c : text) {
    // Lower case is refused so that a value has one spelling, the one the writer's formats give.
    if (hex_digit_value(c) < 0 || (c >= 'a' && c <= 'f')) return false;
    value = value << 4 | static_cast<std::uint32_t>(hex_digit_value(c));
  }
  out = value;
  return true;
}

// A decimal number from 0 to INT32_MAX without sign or leading zeros.
bool read_decimal(std::string_view text, std::int32_t& out) {
  // Ten digits are enough for INT32_MAX and keep the sum within 64 bits. The range check has to
  // come before the narrowing: 4294969856 is 2^32 + 2560 and could otherwise pass as 2560.
  if (text.empty() || text.size() > 10 || !all_digits(text)) return false;
  if (text.size() > 1 && text[0] == '0') return false;
  std::int64_t value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  if (value > INT32_MAX) return false;
  out = static_cast<std::int32_t>(value);
  return true;
}

// The header text's lines without their LFs; nothing when the text does
// not end in an LF.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t lf = text.find('\n');
    // Without lines the count test of parse_recovery_text fails, so the text is refused.
    if (lf == std::string_view::npos) return {};
    lines.push_back(text.substr(0, lf));
    text.remove_prefix(lf + 1);
  }
  return lines;
}

// The values of the text's lines, each read in the one form the writer
// gives it; false for any other text.
bool parse_recovery_text(std::string_view text, recovery_header& h) {
  const std::vector<std::string_view> lines = split_lines(text);
  if (lines.size() == 10 && lines[0] == recovery_magic_v1) {
    h.version = 1;
  } else if (lines.size() == 11 && lines[0] == recovery_magic_v2) {
    h.version = 2;
  } else {
    return false;
  }
  if (!read_hex(lines[1], 2, h.recovery_number) ||
      !read_hex(lines[2], 2, h.recovery_count) ||
      !read_hex(lines[3], 2, h.part_count) ||
      !read_decimal(lines[4], h.split_size) ||
      !read_decimal(lines[5], h.total_length) ||
      !read_hex(lines[8], 8, h.whole_file_crc))
    return false;
  if (h.version == 2 && !read_decimal(lines[9], h.slice_size)) return false;
  if (lines[6].empty() || lines[6].size() > name_text_limit) return false;
  h.file_name = std::string(lines[6]);
  if (!(lines[7].empty() || lines[7].size() == 14) || !all_digits(lines[7]))
    return false;
  h.timestamp_text = std::string(lines[7]);
  std::string signature = part_signature_line();
  signature.pop_back();
  return lines.back() == signature;
}

// Whether the values describe a set that qx writes, cut into the slices
// that qx cuts it into.
bool describes_a_set(recovery_header& h) {
  if (h.recovery_count < 1 ||
      h.recovery_count > static_cast<std::uint32_t>(max_recovery_blocks))
    return false;
  if (h.recovery_number < 1 || h.recovery_number > h.recovery_count)
    return false;
  if (h.part_count < 1 ||
      h.part_count > static_cast<std::uint32_t>(max_data_blocks))
    return false;
  if (h.split_size <= 0) return false;
  const std::int64_t length = h.total_length;
  const std::int64_t size = h.split_size;
  const std::int64_t count = h.part_count;
  // Exactly part_count parts are needed: ten of 10000 bytes allow lengths from 90001 to 100000.
  // The products need 64 bits, as 255 parts of the largest split size pass 2^32 by far.
  if (length <= (count - 1) * size || length > count * size) return false;
  // The stated size must equal the computed one, because read_slice_table cuts by slice_layout_for
  // and not by this field.
  if (h.version == 2)
    return h.slice_size ==
           slice_layout_for(h.split_size, h.part_count).slice_size;
  // A version 1 part is one slice; one of 2^31 bytes (a single part of the
  // largest split size, which no split makes) has no slice size to say so.
  const std::int64_t whole = recovery_data_size(h.split_size);
  if (whole > INT32_MAX) return false;
  h.slice_size = static_cast<std::int32_t>(whole);
  return true;
}

// The real bytes of block i, counted from 0: 95000 bytes split by 10000 leave 95000 - 90000 = 5000
// for block 9.
std::int64_t data_block_length(const recovery_header& h, std::uint32_t i) {
  const std::int64_t at = std::int64_t{i} * h.split_size;
  return std::clamp<std::int64_t>(h.total_length - at, 0, h.split_size);
}

}  // namespace

std::string recovery_file_suffix(unsigned k) {
  return set_file_suffix('r', k);
}

std::string upper_recovery_file_suffix(unsigned k) {
  return set_file_suffix('R', k);
}

std::int64_t recovery_data_size(std::int32_t split_size) {
  // Widened before the addition, because INT32_MAX + 1 does not fit 32 bits.
  return (std::int64_t{split_size} + 1) / 2 * 2;
}

slice_layout slice_layout_for(std::int32_t split_size,
                              std::uint32_t part_count) {
  const std::int64_t whole = recovery_data_size(split_size);
  // Bounds the slice count so that the table, 4 * (part_count + 1) bytes for each slice, stays
  // within split_size / 50.
  const std::int64_t most = std::min<std::int64_t>(
      1024, split_size / (200 * (std::int64_t{part_count} + 1)));
  // Taking 0 here as well keeps the next line from dividing by zero.
  if (most <= 1) return {whole, 1};
  // Rounds up twice, to whole bytes and then to 512: 10000 bytes in at most 4 slices give 2500,
  // then 2560. The count is taken afresh because rounding can lower it: 100000 bytes with most =
  // 250 give 400, then 512, and 196 slices instead of 250.
  const std::int64_t slice = ((whole + most - 1) / most + 511) / 512 * 512;
  return {slice, static_cast<std::uint32_t>((whole + slice - 1) / slice)};
}

std::int64_t slice_length(const slice_layout& layout, std::int64_t length,
                          std::uint32_t s) {
  const std::int64_t from = std::int64_t{s} * layout.slice_size;
  // A slice past the end has a negative difference, clamped to 0: 5000 bytes in slices of 2560
  // give 2560, 2440 and 0.
  return std::clamp<std::int64_t>(length - from, 0, layout.slice_size);
}

std::string recovery_header_bytes(const recovery_header& header) {
  assert(header.file_name.size() <= name_text_limit);
  assert(header.version == 1 ||
         header.slice_size ==
             slice_layout_for(header.split_size, header.part_count).slice_size);
  std::string bytes = recovery_header_text(header);
  assert(bytes.size() < part_header_buffer);
  // The NUL is added before the CRC-16 is taken, as the CRC covers it.
  bytes += '\0';
  return bytes + crc16_line(crc16_fold(0, bytes.data(), bytes.size()));
}

std::string slice_table_bytes(const slice_table& table) {
  std::string bytes;
  bytes.reserve(4 * (table.data_crcs.size() + table.own_crcs.size()) +
                static_cast<std::size_t>(recovery_trailer_size));
  for (std::uint32_t crc : table.data_crcs) append_u32_le(bytes, crc);
  for (std::uint32_t crc : table.own_crcs) append_u32_le(bytes, crc);
  const std::uint32_t crc =
      ~crc32_fold(0xFFFFFFFFu, bytes.data(), bytes.size());
  return bytes + crc32_line(crc);
}

std::int64_t slice_table_size(const recovery_header& h) {
  if (h.version == 1) return 0;
  const slice_layout layout = slice_layout_for(h.split_size, h.part_count);
  // Has to agree with what slice_table_bytes writes: ten parts and four slices give 11 * 4 values,
  // 176 bytes, and 9 for the CRC line.
  const std::int64_t values =
      layout.slice_count == 1
          ? 0
          : (std::int64_t{h.part_count} + 1) * layout.slice_count;
  return 4 * values + recovery_trailer_size;
}

std::int64_t recovery_data_offset(const recovery_header& h) {
  return static_cast<std::int64_t>(recovery_header_bytes(h).size()) +
         slice_table_size(h);
}

std::string recovery_trailer_bytes(std::uint32_t part_acc) {
  return crc32_line(~part_acc);
}

recovery_read_result read_recovery_header(input_stream& in,
                                          recovery_header& header,
                                          std::uint32_t& part_acc) {
  std::string text;
  std::uint16_t acc = 0;
  const header_text_end end = read_header_text(in, text, acc);
  const auto begins_with = [&](std::string_view magic) {
    return text.compare(0, magic.size(), magic) == 0;
  };
  // The magic is judged before the way the text ended, so a file cut short behind its magic counts
  // as corrupted and not as something else. A longer magic line such as ">QXR2<<" passes here and
  // is refused by parse_recovery_text.
  if (!begins_with(recovery_magic_v1) && !begins_with(recovery_magic_v2))
    return recovery_read_result::not_a_recovery_part;
  if (end != header_text_end::nul)
    return recovery_read_result::corrupted_header;

  const std::string crc_line = read_bytes(in, 5);
  if (crc_line != crc16_line(acc))
    return recovery_read_result::corrupted_header;

  // Parsed into a local, so that header and part_acc keep their values on a refusal.
  recovery_header read;
  if (!parse_recovery_text(text, read) || !describes_a_set(read))
    return recovery_read_result::corrupted_header;
  header = std::move(read);
  // Folded in file order: the text, the NUL that text does not hold, the CRC-16 line.
  part_acc = crc32_fold(0xFFFFFFFFu, text.data(), text.size());
  part_acc = crc32_update(part_acc, 0);
  part_acc = crc32_fold(part_acc, crc_line.data(), crc_line.size());
  return recovery_read_result::accepted;
}

bool read_slice_table(input_stream& in, const recovery_header& h,
                      slice_table& table, std::uint32_t& part_acc) {
  table = {};
  if (h.version == 1) return true;
  const slice_layout layout = slice_layout_for(h.split_size, h.part_count);
  const std::size_t per_block =
      layout.slice_count == 1 ? 0 : layout.slice_count;
  // Counts on h being an accepted header: 255 parts and 1024 slices at most bound the table to 256
  // * 1024 values, 1 MiB.
  const std::size_t values = (h.part_count + std::size_t{1}) * per_block;
  std::vector<std::uint8_t> bytes(4 * values);
  if (in.read(bytes.data(), bytes.size()) != bytes.size()) return false;
  // The table has an accumulator of its own; part_acc is changed after the last check, so a
  // refused table leaves it alone.
  const std::uint32_t table_acc =
      crc32_fold(0xFFFFFFFFu, bytes.data(), bytes.size());
  const std::string line =
      read_bytes(in, static_cast<std::size_t>(recovery_trailer_size));
  if (line != crc32_line(~table_acc)) return false;

  slice_table read;
  read.data_crcs.resize(h.part_count * per_block);
  read.own_crcs.resize(per_block);
  // With ten blocks of four slices, values 0 to 39 belong to the blocks and 40 to 43 to the part's
  // own data.
  for (std::size_t v = 0; v < values; ++v) {
    std::uint32_t& to = v < read.data_crcs.size()
                            ? read.data_crcs[v]
                            : read.own_crcs[v - read.data_crcs.size()];
    to = load_u32_le(bytes.data() + 4 * v);
  }
  // A slice past the end of a block covers no bytes: its CRC is that of
  // nothing.
  for (std::uint32_t i = 0; i < h.part_count; ++i)
    for (std::uint32_t s = 0; s < per_block; ++s)
      if (slice_length(layout, data_block_length(h, i), s) == 0 &&
          read.data_crcs[i * per_block + s] != 0)
        return false;
  table = std::move(read);
  part_acc = crc32_fold(part_acc, bytes.data(), bytes.size());
  part_acc = crc32_fold(part_acc, line.data(), line.size());
  return true;
}

// Compares the text of the line, so lower-case digits or a missing LF fail just as a wrong CRC
// does.
bool read_recovery_trailer(input_stream& in, std::uint32_t part_acc) {
  return read_bytes(in, static_cast<std::size_t>(recovery_trailer_size)) ==
         recovery_trailer_bytes(part_acc);
}

}  // namespace qx
