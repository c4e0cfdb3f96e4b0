#pragma once

#include <optional>
#include <string>

#include "combine/combine_parts.h"
#include "combine/set_directory.h"
#include "files/file_system.h"

namespace qx {

/// Finds base + suffix: under the exact lower-case suffix, then the exact
/// upper-case one, then a case-insensitive match of the lower-case name in
/// its directory. Messages name the file by the upper-case form only when
/// that exact name was found.
std::optional<found_file> find_set_file(file_system& files,
                                        const part_set_location& base,
                                        const std::string& lower_suffix,
                                        const std::string& upper_suffix);

std::optional<found_file> find_part(file_system& files,
                                    const part_set_location& base, unsigned k);

}  // namespace qx
