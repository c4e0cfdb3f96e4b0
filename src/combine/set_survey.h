#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "arith/erasure_code.h"
#include "combine/combine_parts.h"
#include "combine/examined_part.h"
#include "combine/recovery_set.h"
#include "files/file_system.h"

namespace qx {

/// Every file under the names of a set's parts and recovery parts, with
/// its header read, before any data is.
struct set_survey {
  std::vector<std::unique_ptr<examined_part>> parts;  // in the order found
  std::vector<recovery_file> recovery;  // those with a recovery magic
  /// Whether any file stood under recovery part j's name, recovery or not.
  std::array<bool, max_recovery_blocks + 1> recovery_seen{};
  /// Part 1's header, where it was read whole and names a set.
  const examined_part* first_accepted = nullptr;
  bool listing_failed = false;  // the folder could not be listed
  std::string shown_directory;  // the folder, as messages name it

  /// The first file found in part k's place.
  examined_part* slot_file(unsigned k) const;
  /// The file that speaks for part 1 where several spellings hold one: a
  /// header that names a set before one that does not, before a damaged
  /// one, before the rest.
  examined_part* first_part() const;
  bool slot_seen(unsigned k) const { return slot_file(k) != nullptr; }
  /// Forgets what reading the files' data found, for a try of another set.
  void forget_data();
  /// Closes every file read.
  void release_files();
};

/// Opens and locks the file that stands for the set, part 1 or where it
/// is gone the first recovery part: a second combine of the set waits here
/// for this one, and takes up the set as this one left it, looking again
/// when the name no longer gives the file it locked. nullptr when no file
/// stands for the set.
std::unique_ptr<file> lock_set(file_system& files,
                               const part_set_location& location);

/// Reads the headers of part 1, of every recovery part, and of the parts
/// as far as any header's count reaches (and part 2 where part 1 names no
/// set). A later header is read over part 1's values, so that a line it
/// lacks keeps part 1's.
set_survey survey_set(file_system& files, const part_set_location& location);

}  // namespace qx
