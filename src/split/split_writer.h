#pragma once

#include "control/run_state.h"
#include "split/split_plan.h"

namespace qx {

/// Writes every selected part of the plan in number order, reading the
/// source once from front to back, then reports what was created. A part
/// that cannot be written in full, or a source that cannot be read in full,
/// ends the run; the parts finished before stay.
void write_parts(run_state& run, split_job& job);

}  // namespace qx
