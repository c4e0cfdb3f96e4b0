#pragma once

#include <cstdint>
#include <optional>

#include "control/range.h"
#include "control/run_services.h"
#include "control/settings.h"
#include "split/split_plan.h"

namespace qx {

/// Writes every selected part of the plan, each from its own offset of the
/// source and with up to run.threads threads at once, finishing them in
/// number order. Returns the finished CRC-32 of the whole source when the
/// parts ran through all of it (new style, up to the last part). A part that
/// cannot be written in full, or a source that cannot be read in full, ends the
/// run; the parts finished before stay.
std::optional<std::uint32_t> write_parts(run_services& run, const settings& s,
                                         const part_selection& part_wanted,
                                         split_job& job);

/// Reports what a split created: recovery_parts recovery parts besides the
/// data parts, the upload file, the end and the note on binary sending.
void report_created(reporter& report, const settings& s, const split_job& job,
                    unsigned recovery_parts);

}  // namespace qx
