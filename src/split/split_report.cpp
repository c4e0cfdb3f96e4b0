/*
 * Turns the finished plan and output names into the closing messages of a split, filling the
 * shared message arguments before each note that uses them.
 */
#include "split/split_report.h"

#include <string>

#include "format/recovery_part.h"

namespace qx {

void report_created(reporter& report, const split_plan& plan,
                    const output_names& outputs, unsigned recovery_parts) {
  if (recovery_parts > 0) {
    report.messages.msg_arg1 = std::to_string(recovery_parts);
    report.messages.msg_arg2 =
        std::to_string(recovery_data_size(plan.split_size));
    report.show(note::recovery_parts_created);
  }
  if (plan.has(OPT_UPLOAD_SINGLE)) {
    report.show(note::upload_file_created);
    // The single upload file is named as number 1; without an upload name, the unplaced base is
    // shown instead.
    if (!outputs.upload.empty()) {
      report.messages.msg_arg1 = output_name(outputs, 'u', 1);
      report.show(note::upload_file_name);
    } else {
      report.messages.msg_arg1 = outputs.unplaced_base;
      report.show(note::upload_file_base);
    }
  }
  report.show(note::done);
  if (plan.has(OPT_BIN)) report.show(note::send_binary);
}

}  // namespace qx
