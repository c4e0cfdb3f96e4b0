#pragma once

#include <cstdint>

#include "common/named_source.h"
#include "common/range.h"
#include "common/run_services.h"
#include "common/settings.h"
#include "split/split_plan.h"

namespace qx {

/// Splits the source the driver found with split_param (1: whole file, 2..255:
/// part count, larger: part size): plans the split, then writes the data parts
/// part_wanted selects and the recovery parts of recovery_wanted that -p
/// asks for. Returns after a completed split; every failure ends the run.
void split_file(run_services& run, const settings& s,
                const part_selection& part_wanted,
                const part_selection& recovery_wanted,
                const named_source& source, std::int32_t split_param);

}  // namespace qx
