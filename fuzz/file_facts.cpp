#include "file_facts.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "arith/crc.h"

namespace qx::fuzzing {
namespace {

constexpr std::string_view signature = ".QX V2.00g (20000310)";
constexpr std::string_view recovery_magic_v1 = ">QXR<";
constexpr std::string_view recovery_magic_v2 = ">QXR2<";
// The header text and its NUL fit the readers' buffer.
constexpr std::size_t header_buffer = 1024;
constexpr std::int64_t longest_split = 2147483647;

std::string hex_line(std::uint32_t value, int digits) {
  char line[16];
  std::snprintf(line, sizeof line, "%0*X\n", digits, value);
  return line;
}

std::uint16_t crc16_of(std::string_view bytes) {
  return crc16_fold(0, bytes.data(), bytes.size());
}

// The lines of a text that ends in LF, without their LFs; none otherwise.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos) return {};
    lines.push_back(text.substr(0, lf));
    text.remove_prefix(lf + 1);
  }
  return lines;
}

// Exactly `digits` upper-case hexadecimal digits.
std::optional<std::uint32_t> upper_hex(std::string_view text,
                                       std::size_t digits) {
  if (text.size() != digits) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

// A decimal number without sign or leading zero, at most longest_split.
std::optional<std::int64_t> decimal(std::string_view text) {
  if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0'))
    return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > longest_split) return std::nullopt;
  return value;
}

bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// A name of printable characters without blanks, of a length no reader
// cuts.
bool plain_name(std::string_view name) {
  return !name.empty() && name.size() <= 64 &&
         std::all_of(name.begin(), name.end(),
                     [](char c) { return c > ' ' && c <= '~'; });
}

// The values of a set qx writes: a count of 1 to 255, a split size above
// 0 and a length that needs exactly that many parts of that size.
bool describes_a_set(const set_values& v) {
  return v.part_count >= 1 && v.part_count <= 255 && v.split_size >= 1 &&
         v.total_length > (v.part_count - 1) * v.split_size &&
         v.total_length <= v.part_count * v.split_size &&
         v.total_length <= longest_split;
}

struct slices {
  std::int64_t size = 0;
  std::int64_t count = 1;
};

std::int64_t coded_size(std::int64_t split_size) {
  return (split_size + 1) / 2 * 2;
}

// With R the recovery data's size and S0 = min(1024, split / (200 * (parts
// + 1))): one slice of R bytes when S0 <= 1, else slices of R / S0 bytes
// rounded up to a multiple of 512.
slices slices_of(std::int64_t split_size, std::int64_t parts) {
  const std::int64_t whole = coded_size(split_size);
  const std::int64_t most =
      std::min<std::int64_t>(1024, split_size / (200 * (parts + 1)));
  if (most <= 1) return {whole, 1};
  const std::int64_t size = ((whole + most - 1) / most + 511) / 512 * 512;
  return {size, (whole + size - 1) / size};
}

// The bytes of the slice table in front of its CRC line: none for one
// slice, else a CRC of every slice of every block and of the recovery
// data.
std::int64_t table_size(const slices& s, std::int64_t parts) {
  return s.count == 1 ? 0 : 4 * (parts + 1) * s.count;
}

std::uint32_t load_le(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void store_le(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// The header text up to its NUL, when the NUL lies within the buffer and
// the CRC-16 line behind it is the text's.
std::optional<std::string_view> checked_header(std::string_view file) {
  const std::size_t nul = file.find('\0');
  if (nul == std::string_view::npos || nul >= header_buffer ||
      file.size() < nul + 6)
    return std::nullopt;
  if (file.substr(nul + 1, 5) != hex_line(crc16_of(file.substr(0, nul + 1)), 4))
    return std::nullopt;
  return file.substr(0, nul);
}

// The count and split size lines of a version 2 header as far as they can
// be read, for resealing a table of any bytes.
std::optional<slices> table_layout(std::string_view text, std::int64_t& parts) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; lines.size() < 5;) {
    const std::size_t lf = text.find('\n', at);
    if (lf == std::string_view::npos) return std::nullopt;
    lines.push_back(text.substr(at, lf - at));
    at = lf + 1;
  }
  const std::optional<std::uint32_t> count = upper_hex(lines[3], 2);
  const std::optional<std::int64_t> split = decimal(lines[4]);
  if (!count || *count == 0 || !split || *split == 0) return std::nullopt;
  parts = *count;
  return slices_of(*split, parts);
}

// A recovery part's header in the writer's form, its CRC-16 holding and
// its values describing a set.
std::optional<intact_recovery_part> sound_recovery_header(
    std::string_view file) {
  const std::optional<std::string_view> text = checked_header(file);
  if (!text) return std::nullopt;
  const std::vector<std::string_view> lines = lines_of(*text);
  const bool v2 = lines.size() == 11 && lines[0] == recovery_magic_v2;
  if (!v2 && !(lines.size() == 10 && lines[0] == recovery_magic_v1))
    return std::nullopt;
  const auto number = upper_hex(lines[1], 2);
  const auto count = upper_hex(lines[2], 2);
  const auto parts = upper_hex(lines[3], 2);
  const auto split = decimal(lines[4]);
  const auto total = decimal(lines[5]);
  const auto whole = upper_hex(lines[8], 8);
  if (!number || !count || !parts || !split || !total || !whole ||
      !plain_name(lines[6]) || lines[7].size() != 14 || !all_digits(lines[7]) ||
      lines.back() != signature)
    return std::nullopt;
  intact_recovery_part part;
  part.set = {*parts, *split, *total, std::string(lines[6]),
              std::string(lines[7])};
  part.number = *number;
  part.count = *count;
  part.whole_file_crc = *whole;
  part.version = v2 ? 2 : 1;
  if (!describes_a_set(part.set) || part.count < 1 || part.count > 64 ||
      part.number < 1 || part.number > part.count)
    return std::nullopt;
  if (v2 && decimal(lines[9]) != slices_of(*split, *parts).size)
    return std::nullopt;
  return part;
}

// Where a recovery part's slice table, its CRC line and its data lie.
struct recovery_layout {
  slices s;
  std::size_t table_at = 0;
  std::size_t table = 0;  // bytes of the table in front of its CRC line
  std::size_t data_at = 0;
  std::size_t coded = 0;
};

recovery_layout layout_of(std::string_view file,
                          const intact_recovery_part& part) {
  const bool v2 = part.version == 2;
  const std::int64_t split = part.set.split_size;
  recovery_layout l;
  l.s = v2 ? slices_of(split, part.set.part_count) : slices{coded_size(split)};
  l.table_at = file.find('\0') + 6;
  l.table =
      static_cast<std::size_t>(v2 ? table_size(l.s, part.set.part_count) : 0);
  l.data_at = l.table_at + l.table + (v2 ? 9 : 0);
  l.coded = static_cast<std::size_t>(coded_size(split));
  return l;
}

// Whether the slice table of a version 2 part is there and holds: its
// CRC line, and no CRC but that of nothing for a slice past a block's end.
bool table_holds(std::string_view file, const intact_recovery_part& part,
                 const recovery_layout& l) {
  if (part.version == 1) return true;
  if (file.size() < l.data_at ||
      file.substr(l.table_at + l.table, 9) !=
          hex_line(crc32_of(file.substr(l.table_at, l.table)), 8))
    return false;
  const std::int64_t split = part.set.split_size;
  for (std::int64_t i = 0; l.table > 0 && i < part.set.part_count; ++i)
    for (std::int64_t k = 0; k < l.s.count; ++k)
      if (k * l.s.size >= std::clamp<std::int64_t>(
                              part.set.total_length - i * split, 0, split) &&
          load_le(file, l.table_at + static_cast<std::size_t>(
                                         4 * (i * l.s.count + k))) != 0)
        return false;
  return true;
}

}  // namespace

std::uint32_t crc32_of(std::string_view bytes) {
  return ~crc32_fold(0xFFFFFFFFu, bytes.data(), bytes.size()) & 0xFFFFFFFFu;
}

std::string folded_name(std::string name) {
  if (std::none_of(name.begin(), name.end(),
                   [](char c) { return c >= 'a' && c <= 'z'; }))
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

bool has_recovery_magic(std::string_view file) {
  return file.starts_with(recovery_magic_v1) ||
         file.starts_with(recovery_magic_v2);
}

std::optional<intact_data_part> read_intact_data_part(std::string_view file) {
  const std::optional<std::string_view> text = checked_header(file);
  if (!text) return std::nullopt;
  const std::vector<std::string_view> lines = lines_of(*text);
  if (lines.size() != 8 || lines[0] != ">QX<" || lines[7] != signature)
    return std::nullopt;
  const auto number = upper_hex(lines[1], 2);
  const auto count = upper_hex(lines[2], 2);
  const auto split = decimal(lines[3]);
  const auto total = decimal(lines[4]);
  if (!number || !count || !split || !total || !plain_name(lines[5]) ||
      lines[6].size() != 14 || !all_digits(lines[6]))
    return std::nullopt;
  intact_data_part part;
  part.set = {*count, *split, *total, std::string(lines[5]),
              std::string(lines[6])};
  part.number = *number;
  if (!describes_a_set(part.set) || part.number < 1 ||
      part.number > part.set.part_count)
    return std::nullopt;
  const std::size_t data_at = text->size() + 6;
  const auto length = static_cast<std::size_t>(
      part.number < part.set.part_count
          ? part.set.split_size
          : part.set.total_length -
                (part.set.part_count - 1) * part.set.split_size);
  if (file.size() != data_at + length + 18) return std::nullopt;
  const std::string_view whole_line = file.substr(data_at + length, 9);
  if (!upper_hex(whole_line.substr(0, 8), 8) || whole_line[8] != '\n' ||
      file.substr(data_at + length + 9) !=
          hex_line(crc32_of(file.substr(data_at, length + 9)), 8))
    return std::nullopt;
  part.data = std::string(file.substr(data_at, length));
  return part;
}

std::optional<intact_recovery_part> read_speaking_recovery_part(
    std::string_view file) {
  std::optional<intact_recovery_part> part = sound_recovery_header(file);
  if (part && !table_holds(file, *part, layout_of(file, *part)))
    return std::nullopt;
  return part;
}

std::optional<intact_recovery_part> read_intact_recovery_part(
    std::string_view file) {
  const std::optional<intact_recovery_part> part =
      read_speaking_recovery_part(file);
  if (!part) return std::nullopt;
  const recovery_layout l = layout_of(file, *part);
  if (file.size() != l.data_at + l.coded + 9) return std::nullopt;
  // The recovery data's own slices, in the table behind the data blocks'.
  const std::int64_t parts = part->set.part_count;
  for (std::int64_t k = 0; l.table > 0 && k < l.s.count; ++k) {
    const std::int64_t from = k * l.s.size;
    const std::string_view slice =
        file.substr(l.data_at + static_cast<std::size_t>(from),
                    static_cast<std::size_t>(std::min<std::int64_t>(
                        l.s.size, static_cast<std::int64_t>(l.coded) - from)));
    if (load_le(file, l.table_at + static_cast<std::size_t>(
                                       4 * (parts * l.s.count + k))) !=
        crc32_of(slice))
      return std::nullopt;
  }
  if (file.substr(file.size() - 9) !=
      hex_line(crc32_of(file.substr(0, file.size() - 9)), 8))
    return std::nullopt;
  return part;
}

void reseal(std::string& file) {
  const std::size_t nul = file.find('\0');
  if (nul == std::string::npos || nul >= header_buffer ||
      file.size() < nul + 6 || !file.starts_with(">Q"))
    return;
  file.replace(
      nul + 1, 5,
      hex_line(crc16_of(std::string_view(file).substr(0, nul + 1)), 4));
  const std::size_t body = nul + 6;
  if (file.size() < body + 9) return;
  if (!has_recovery_magic(file)) {
    // A data part's CRC line covers its data and the whole-file line.
    const std::size_t end = file.size() - 9;
    file.replace(
        end, 9,
        hex_line(crc32_of(std::string_view(file).substr(body, end - body)), 8));
    return;
  }
  std::int64_t parts = 0;
  const std::optional<slices> s =
      file.starts_with(recovery_magic_v2)
          ? table_layout(std::string_view(file).substr(0, nul), parts)
          : std::nullopt;
  if (s) {
    const auto table = static_cast<std::size_t>(table_size(*s, parts));
    if (file.size() >= body + table + 9) {
      const std::size_t data_at = body + table + 9;
      const std::size_t data_end = file.size() - 9;
      for (std::int64_t k = 0; table > 0 && k < s->count; ++k) {
        const auto from =
            std::min(data_end, data_at + static_cast<std::size_t>(k * s->size));
        const auto to =
            std::min(data_end, from + static_cast<std::size_t>(s->size));
        store_le(file,
                 body + 4 * static_cast<std::size_t>(parts * s->count + k),
                 crc32_of(std::string_view(file).substr(from, to - from)));
      }
      file.replace(
          body + table, 9,
          hex_line(crc32_of(std::string_view(file).substr(body, table)), 8));
    }
  }
  const std::size_t end = file.size() - 9;
  file.replace(end, 9,
               hex_line(crc32_of(std::string_view(file).substr(0, end)), 8));
}

}  // namespace qx::fuzzing
