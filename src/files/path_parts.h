#pragma once

#include <string>
#include <string_view>

#include "files/file_system.h"

namespace qx {

/// A path split into drive, directory, name and extension.
struct path_parts {
  std::string drive;  // "c:" or empty
  std::string dir;    // up to and including the last "\" or "/"
  std::string name;
  std::string ext;  // with its leading dot, or empty
};

/// Splits a path by the DOS rules: leading spaces skipped, only the first 80
/// characters count; drive is the first two characters when the second is
/// ":"; dir is what follows up to and including the last "\" or "/", cut to
/// 65 characters; name is the rest up to the extension, cut to 8; ext is the
/// last "." of the last component and what follows, cut to 4, empty when
/// that component has no dot. A last component "." or ".." belongs to dir.
/// These cuts give the names the program forms and shows.
path_parts split_path(std::string_view path);

/// The same split with the name and extension cuts but without the 80- and
/// 65-character limits, which only DOS paths ever met: for a path of any
/// depth from whose name the program forms names. In UTF-8 text the cuts
/// count characters, so that none is cut in two.
path_parts split_path_long(std::string_view path,
                           name_text text = name_text::bytes);

/// The same split with no cut at all (leading spaces are still skipped):
/// for paths that are opened.
path_parts split_path_uncut(std::string_view path);

/// Whether a name given for output (-u) names a directory to put the
/// outputs in: it ends in "\" or "/", or it names a directory that is there
/// now, a link to one included. An empty name names none. Splitting and
/// combining both ask this once, when they form their output names.
bool names_directory(file_system& files, const std::string& name);

/// The path of name inside the directory dir, with one separator between
/// them. On Windows every separator of the result is "\" ("C:\out" and
/// "C:/out" give "C:\out\name"); where the system does not take "\" for a
/// separator, a trailing "\" is written as "/", so that "out\" means the
/// directory out there too.
std::string in_directory(std::string_view dir, std::string_view name);

}  // namespace qx
