#pragma once

#include <string>

#include "common/named_source.h"
#include "files/file_system.h"

namespace qx {

/// Looks the name up as DOS does: the stored spelling of a file that
/// exists, the name folded as an 8.3 name shows it, and its parts as long
/// names have them.
named_source resolve_source(file_system& files, const std::string& argument);

}  // namespace qx
