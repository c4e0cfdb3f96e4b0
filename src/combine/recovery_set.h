#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "combine/combine_parts.h"
#include "combine/part_lookup.h"
#include "files/file_system.h"
#include "format/part_file.h"
#include "format/recovery_part.h"

namespace qx {

/// A recovery part beside a set, as it was found and opened.
struct recovery_file {
  unsigned number = 0;  // from its name: name.r01 is 1
  found_file found;
  std::optional<file_identity> id;
  std::unique_ptr<file> handle;
  recovery_header header;
  std::int64_t data_offset = 0;  // where its recovery data starts
  std::uint32_t header_acc = 0;  // its CRC-32 accumulator over the header
  bool foreign = false;          // intact as far as read, but of another set
};

/// What a set's data parts say of it, which its recovery parts must say
/// too: the header's count, sizes, name and time, and the whole file's
/// CRC-32 where the last part was read intact.
struct set_identity {
  part_header header;
  std::optional<std::uint32_t> whole_file_crc;
};

/// The recovery parts found beside a set.
struct recovery_parts {
  /// Intact and of this set, by number; all of one whole-file CRC-32.
  std::vector<recovery_file> usable;
  /// Damaged, or of another set: never used, erased unless kept.
  std::vector<recovery_file> rejected;
  /// Found but not read to the end: not known to be bad, so they stay.
  std::vector<found_file> unreadable;
};

/// The set as its data parts' headers read when they carry the recovery
/// part's values: the name's case folded as the part reader folds an 8.3
/// name, and an empty time line read, as the part reader reads it, as the
/// first word of the signature line behind it.
part_header header_as_parts_read(const recovery_header& r);

/// Whether any file that a recovery part of the set could be stands beside
/// it: one look into the parts' directory, so that a set without recovery
/// parts costs no more.
bool has_recovery_files(file_system& files, const part_set_location& location);

/// The first recovery part beside the set whose header passes its checks:
/// the set's identity when its first part is gone. Files that are no
/// recovery parts are passed over and stay.
std::optional<recovery_file> first_recovery_part(
    file_system& files, const part_set_location& location);

/// Finds the recovery parts name.r01 ... beside the set and sorts them:
/// usable when the header names the set as `set` does and, with
/// check_data, the whole part passes its CRC-32. A file that is no
/// recovery part at all (another magic) is none of them, and stays.
recovery_parts find_recovery_parts(file_system& files,
                                   const part_set_location& location,
                                   const set_identity& set, bool check_data);

}  // namespace qx
