#pragma once

#include <memory>
#include <string>

#include "files/file_system.h"

namespace qx {

/// The source of a split as the writers read it, by offset, from any
/// thread.
struct opened_source {
  std::unique_ptr<file> handle;
  std::string source_path;  // as messages show it
};

}  // namespace qx
