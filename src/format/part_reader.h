#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "files/streams.h"
#include "format/part_file.h"

namespace qx {

// Reading part files. Every byte of a part is untrusted: a reader never
// stores beyond its buffers, and a part that ends early yields end-of-file
// values in place of the missing bytes, so that its checks fail.

enum class part_style { old_style, new_style, not_a_part_file };

enum class header_result { accepted, not_a_part_file, corrupted_header };

/// Tells the style by the first two bytes (consumed): the little-endian word
/// old_part_magic is the old style, new_part_magic (">Q") the new style.
part_style read_part_style(input_stream& in);

/// Reads a new-style header behind its first two bytes. On acceptance the
/// stream stands at the first data byte and header holds the values read;
/// lines missing from the text leave their fields as they were.
header_result read_part_header(input_stream& in, part_header& header);

struct part_trailer {
  std::uint32_t whole_file_crc = 0;
  std::uint32_t part_crc = 0;
};

/// Reads the two CRC lines behind the data and folds the whole-file line
/// into the part accumulator: the part is intact when ~part_acc equals
/// part_crc afterwards.
part_trailer read_part_trailer(input_stream& in, std::uint32_t& part_acc);

struct old_part_header {
  int part_count = -1;  // -1 when the file ended there
  int part_number = -1;
  std::uint16_t data_crc = 0;
};

/// Reads the count and number bytes and the data CRC of an old-style part,
/// behind its magic word.
old_part_header read_old_part_header(input_stream& in);

/// Reads the length byte and the name of an old-style first part up to and
/// including its NUL, leaving the stream at the first data byte; nullopt
/// when the file ends before the NUL. The first name_text_limit characters
/// are kept, the rest is skipped.
std::optional<std::string> read_old_part_name(input_stream& in);

/// Skips the rest of the header of a later old-style part.
void skip_old_part_name(input_stream& in);

/// The DOS packed date and time behind the name of the last old-style part;
/// may be called at any stream position.
std::uint32_t read_old_part_time(input_stream& in);

}  // namespace qx
