#pragma once

#include <cstdint>

#include "control/range.h"
#include "control/run_services.h"
#include "control/settings.h"
#include "split/split_plan.h"

namespace qx {

/// Splits the resolved source with split_param (1: whole file, 2..255: part
/// count, larger: part size): plans the split, then writes the data parts
/// part_wanted selects and the recovery parts of recovery_wanted that -p
/// asks for. Returns after a completed split; every failure ends the run.
void split_file(run_services& run, const settings& s,
                const part_selection& part_wanted,
                const part_selection& recovery_wanted, split_job& job,
                std::int32_t split_param);

}  // namespace qx
