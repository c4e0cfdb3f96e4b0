#pragma once

#include <string>

#include "files/path_parts.h"

namespace qx {

/// The name a run is given, as the folder it is in stores it: the source of
/// a split, or the first part of a set to combine.
struct named_source {
  std::string argument;     // as the command line gives it
  std::string source_path;  // as messages show it
  std::string open_path;    // as it is opened
  qx::path_parts path_parts;
};

}  // namespace qx
