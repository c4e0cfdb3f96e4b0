#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "combine/set_directory.h"
#include "files/file_system.h"
#include "format/part_file.h"
#include "format/part_reader.h"

namespace qx {

/// What the first bytes of a file in a data part's place are.
enum class part_reading {
  unreadable,        // it could not be opened or read
  not_a_part,        // it begins with neither part's magic
  wrong_magic_line,  // ">Q" but no ">QX<" line: no part, but maybe a peer's
  damaged_header,    // a new-style header whose CRC-16 fails
  accepted,          // a header read whole
};

/// The longest name an old-style part carries: an 8.3 name, and its NUL
/// within the bytes behind the length byte.
inline constexpr std::size_t old_name_field = 13;

/// A file found in a data part's place, as its header reads. Only the
/// header is read; the data waits for the set to be known.
struct examined_part {
  unsigned slot = 0;  // the part number its name gives
  found_file found;
  std::optional<file_identity> id;
  std::unique_ptr<file> handle;
  std::int64_t size = -1;
  part_style style = part_style::not_a_part_file;
  part_reading reading = part_reading::not_a_part;

  part_header header;  // new style, accepted
  old_part_header old;
  /// An old-style part's name up to its NUL, when the NUL comes within
  /// old_name_field bytes.
  std::optional<std::string> old_name;
  std::int64_t old_name_end = -1;  // behind that NUL
  std::int64_t data_offset = -1;   // where its data begins, as it says
  /// The whole file's CRC-32 that the trailer of a last part of the length
  /// its header says carries: its word, until its part CRC is checked.
  std::optional<std::uint32_t> claimed_whole_crc;

  // What reading its data found.
  bool data_read = false;
  bool own_crc_held = false;     // its part CRC-32 (old style: CRC-16)
  bool damaged = false;          // its own CRC failed over what it holds
  bool data_unreadable = false;  // reading its data met an error
  std::uint32_t data_crc = 0;    // its data's CRC-32, when its own CRC held

  bool new_style() const { return style == part_style::new_style; }
  bool accepted() const { return reading == part_reading::accepted; }
};

/// Whether a new-style header that passed its CRC describes a set that
/// can be read: a count of 1 to 255, a split size above 0, and a length
/// that needs exactly that many parts of that size.
bool describes_a_set(const part_header& h);

/// Opens and reads the header of a file found in the place of part slot.
/// A new-style header is read into a copy of prefill (the first part's
/// values), so that a line missing from it keeps the first part's value.
examined_part examine_part(file_system& files, const found_file& found,
                           unsigned slot, const part_header& prefill);

}  // namespace qx
