#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "combine/block_layout.h"
#include "combine/set_directory.h"
#include "common/progress_line.h"
#include "files/file_system.h"
#include "format/part_file.h"
#include "format/recovery_part.h"

namespace qx {

/// What a file with a recovery part's magic in a recovery part's place is.
enum class recovery_reading {
  unreadable,  // it could not be opened or read to the end of its header
  damaged,     // its header (or its slice table) fails its checks
  accepted,
};

/// A recovery part beside a set, as it was found and opened.
struct recovery_file {
  unsigned slot = 0;  // the number its name gives: name.r01 is 1
  found_file found;
  std::optional<file_identity> id;
  std::unique_ptr<file> handle;
  std::int64_t size = -1;
  recovery_reading reading = recovery_reading::unreadable;
  recovery_header header;
  std::int64_t data_offset = 0;  // where its recovery data starts
  std::uint32_t header_acc = 0;  // its CRC-32 accumulator up to there
  /// The finished CRC-32 of every slice of every data block (slice s of
  /// block i at i * slice_count + s) and of its own recovery data, when it
  /// carries a table whose CRC holds; empty otherwise.
  std::vector<std::uint32_t> data_slice_crcs;
  std::vector<std::uint32_t> own_slice_crcs;

  // What reading its recovery data found (check_recovery_data).
  bool data_checked = false;
  bool data_unreadable = false;
  bool whole_holds = false;        // its part CRC-32 and its slices' hold
  std::vector<bool> slice_intact;  // which slices of its data are sound

  unsigned number() const { return header.recovery_number; }
  bool accepted() const { return reading == recovery_reading::accepted; }
};

/// The set as its data parts' headers read when they carry the recovery
/// part's values: the name's case folded as the part reader folds an 8.3
/// name, and an empty time line read, as the part reader reads it, as the
/// first word of the signature line behind it.
part_header header_as_parts_read(const recovery_header& r);

/// Opens the file found in recovery part slot's place and reads its
/// header; nullopt when it begins with no recovery part's magic at all
/// (another program's numbered volume, say), which is none of the set's
/// business.
std::optional<recovery_file> examine_recovery(file_system& files,
                                              const found_file& found,
                                              unsigned slot);

/// The slices of the recovery code of a set whose recovery part is r: as
/// its table gives them, or one to a block.
block_layout layout_of(const recovery_header& r);

/// Reads the recovery data of an accepted recovery part and tells which
/// of its slices are sound: by its own slice CRCs where it carries them,
/// else all or none by its part CRC-32.
void check_recovery_data(recovery_file& r, const block_layout& layout,
                         progress_line& progress);

}  // namespace qx
