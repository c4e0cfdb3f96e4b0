#pragma once

#include "control/range.h"
#include "control/run_services.h"
#include "control/settings.h"
#include "split/split_plan.h"

namespace qx {

/// Writes every selected part of the plan, each from its own offset of the
/// source and with up to run.threads threads at once, finishing them in
/// number order; then reports what was created. A part that cannot be
/// written in full, or a source that cannot be read in full, ends the run;
/// the parts finished before stay.
void write_parts(run_services& run, const settings& s,
                 const part_selection& part_wanted, split_job& job);

}  // namespace qx
