#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/file_system.h"

namespace qx {

// Files are looked up as DOS does, on a file system that keeps case. The
// directory of a path is what split_path_uncut gives as drive and dir; only
// the last component is matched without regard to case.

/// Whether a name matches a pattern in which "*" stands for any run of
/// characters and "?" for any one; the letters A-Z and a-z match in either
/// case. A name that starts with "." is hidden: only a pattern that starts
/// with "." matches it.
bool name_matches(std::string_view pattern, std::string_view name);

/// The name as stored of the first ordinary file that matches the last
/// component of pattern in its directory: "*" and "?" are wildcards, letters
/// match in either case, and of several matches the one that sorts first
/// by its bytes wins; an exact match of a pattern without wildcards always
/// wins. Only the last component is returned; nullopt when nothing matches.
std::optional<std::string> find_first(file_system& files,
                                      const std::string& pattern);

/// The path under which an existing ordinary file is opened: path itself
/// when it names one, else its directory joined with the stored name of a
/// case-insensitive match (the first in sorted order); nullopt when none.
std::optional<std::string> find_existing(file_system& files,
                                         const std::string& path);

}  // namespace qx
