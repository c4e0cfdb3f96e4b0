#pragma once

// What the combine targets' oracles know of a file under a set's name,
// worked out here from the file format with the CRC primitives alone, never
// with the readers the combine uses: whether a data part or a recovery part
// holds all its own checks, and what its header says. A header counts only
// in exactly the form the split writes it, so that a file found intact
// here is one that every reader takes as intact.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qx::fuzzing {

/// What every file of one set says alike.
struct set_values {
  unsigned part_count = 0;
  std::int64_t split_size = 0;
  std::int64_t total_length = 0;
  std::string file_name;  // as written, and as a reader folds it below
  std::string timestamp;  // 14 digits

  friend bool operator==(const set_values&, const set_values&) = default;
};

/// A new-style data part whose header CRC-16 and part CRC-32 hold, and
/// whose size is its header's.
struct intact_data_part {
  set_values set;
  unsigned number = 0;
  std::string data;
};

/// A recovery part whose header CRC-16, slice table CRC, own slice CRCs
/// (version 2) and CRC-32 line hold, and whose size is its header's.
struct intact_recovery_part {
  set_values set;
  unsigned number = 0;
  unsigned count = 0;
  std::uint32_t whole_file_crc = 0;
  unsigned version = 2;
};

std::optional<intact_data_part> read_intact_data_part(std::string_view file);
std::optional<intact_recovery_part> read_intact_recovery_part(
    std::string_view file);

/// A recovery part that speaks for its set: its header sound (its CRC-16
/// holding, its values describing a set) and, in version 2, its slice
/// table with its CRC line, whatever its recovery data holds.
std::optional<intact_recovery_part> read_speaking_recovery_part(
    std::string_view file);

/// Whether the file begins with the magic of a recovery part of either
/// version: a file under a recovery part's name that does not is another
/// program's, and no business of a combine.
bool has_recovery_magic(std::string_view file);

/// The name as a header reader compares it: folded to lower case when it
/// holds no lower-case letter, as DOS names were.
std::string folded_name(std::string name);

/// The finished CRC-32 of the bytes.
std::uint32_t crc32_of(std::string_view bytes);

/// Writes every CRC of a data part or recovery part anew over what it
/// holds, as far as its bytes reach: the header CRC-16 behind the NUL; for
/// a data part the part CRC-32 line at the end; for a recovery part of
/// version 2 its own slice CRCs in the table (the layout its header's
/// count and split size give) and the table's CRC line; then its CRC-32
/// line at the end. Anything else stays as it is.
void reseal(std::string& file);

}  // namespace qx::fuzzing
