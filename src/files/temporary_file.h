#pragma once

#include <memory>
#include <optional>
#include <string>

#include "files/file_system.h"

namespace qx {

/// A file this run created where nothing was, and the name it has.
struct temporary_file {
  std::string name;
  std::unique_ptr<file> handle;
};

/// Creates a new file in the directory of final_name, to be renamed to
/// final_name when complete: under preferred when that is given and free,
/// else under final_name + ".qx~0", ".qx~1" ...; where the file system
/// finds such a name too long, under "qx~0", "qx~1" ... in that directory.
/// Nothing that exists is ever opened, replaced or followed. nullopt when no
/// file can be made; tried then holds the last name tried.
std::optional<temporary_file> create_temporary(file_system& files,
                                               const std::string& final_name,
                                               const std::string& preferred,
                                               std::string& tried);

}  // namespace qx
