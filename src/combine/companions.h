#pragma once

#include <optional>
#include <string>

#include "combine/combine_parts.h"
#include "files/file_system.h"

namespace qx {

// Keep mode carries companion files along: ".name.b01" beside part 1 of
// name.b01 becomes ".target.ext" beside the rebuilt file; the companions
// of the other parts go with their parts.

// A companion that is the rebuilt file itself (a -u name that names one)
// is the rebuilt file, and stays where it is.

/// Moves part 1's companion, when there is one, beside the target.
void move_first_companion(file_system& files, const part_set_location& parts,
                          const std::string& target_name,
                          const std::optional<file_identity>& rebuilt);

/// Deletes part k's companion, when there is one.
void remove_companion(file_system& files, const part_set_location& parts,
                      unsigned k, const std::optional<file_identity>& rebuilt);

}  // namespace qx
