#pragma once

#include <string>

#include "common/run_services.h"
#include "common/settings.h"

namespace qx {

/// Where a set of parts is: shown_base is the first part's path without
/// its extension as messages show it, open_base the same path as it is
/// opened (the directory exactly as given).
struct part_set_location {
  std::string shown_base;
  std::string open_base;
};

/// Rebuilds a file from its parts name.b01, name.b02 ... and ends the run:
/// exit 0 when the file was rebuilt and the parts deleted, else the code of
/// the fault met. Never returns.
[[noreturn]] void combine_parts(run_services& run, const settings& s,
                                const part_set_location& location);

}  // namespace qx
