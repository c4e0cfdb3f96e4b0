#pragma once

#include "common/reporter.h"
#include "split/output_names.h"
#include "split/split_plan.h"

namespace qx {

/// Reports what a split created: recovery_parts recovery parts besides the
/// data parts, the upload file, the end and the note on binary sending.
void report_created(reporter& report, const split_plan& plan,
                    const output_names& outputs, unsigned recovery_parts);

}  // namespace qx
