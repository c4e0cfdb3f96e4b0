#pragma once

#include <memory>
#include <optional>
#include <string>

#include "files/file_system.h"

namespace qx {

/// A file this run created where nothing was, and the name it has.
struct temporary_file {
  /// Its name; for one still unnamed, the name it is meant to get.
  std::string name;
  std::unique_ptr<file> handle;
  /// Made by create_transient: it goes by itself unless it is kept, which
  /// name_temporary does.
  bool transient = false;
  /// A claim stands beside it (temporary_claim.h), to be dropped before
  /// the file is let go.
  bool claimed = false;
};

/// Creates a new file for final_name, to be renamed to final_name when
/// complete. Its name, in the directory of final_name: preferred when that
/// is given and free, else final_name + ".qx~0", ".qx~1" ...; where the file
/// system finds such a name too long, "qx~0", "qx~1" ... in that directory.
/// Where the file system can, the file is transient: nothing of it is left
/// when the run is killed before the name is given (name_temporary). Else
/// it is made under its name with a claim beside it; on the way a killed
/// run's claimed temporary file of a name tried is removed. Nothing that
/// exists is ever opened for writing, replaced or followed, and a name
/// whose claim name is taken is passed over. nullopt when no file can be
/// made; tried then holds the last name tried.
std::optional<temporary_file> create_temporary(file_system& files,
                                               const std::string& final_name,
                                               const std::string& preferred,
                                               std::string& tried);

/// Gives a transient temporary file its name and keeps it: under t.name
/// when that is still free, else under the first free one of the names
/// create_temporary chooses from; t.name becomes the name given, or the
/// last name tried. False, with errno, when it cannot be given.
bool name_temporary(file_system& files, temporary_file& t,
                    const std::string& final_name,
                    const std::string& preferred);

}  // namespace qx
