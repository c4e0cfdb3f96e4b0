#pragma once

#include <string>
#include <vector>

#include "common/reporter.h"
#include "files/staged_file.h"
#include "split/recovery_layout.h"
#include "split/recovery_pass.h"
#include "split/split_plan.h"

namespace qx {

/// Finishes the recovery parts count of source that outputs hold, with what
/// the pass found: each header with the whole file's CRC, the slice table,
/// the trailer and the AUTOBIN CRC field, then moves each into place; with
/// upload (-u), where they all stand, that one file goes into place behind
/// them under upload_name. An output that cannot be finished ends the run.
void commit_recovery_parts(reporter& report, const planned_source& source,
                           unsigned count,
                           std::vector<recovery_output>& outputs,
                           const recovery_pass_sums& sums, staged_file* upload,
                           const std::string& upload_name);

}  // namespace qx
