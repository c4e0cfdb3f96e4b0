/*
 * Produces the recovery parts of a split from one more reading of the source.
 * refuse_recovery_outputs checks the request, and write_recovery_parts does the work: it lays out
 * the outputs, runs the pass over the source, compares checksums and only then commits. Both get
 * the part numbers from the same recovery_numbers call, so the selection that is checked is the
 * one that is written. Failures go to run.report.end, and the code behind such a call relies on it
 * not returning.
 */
#include "split/recovery_writer.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <vector>

#include "arith/erasure_code.h"
#include "format/recovery_part.h"
#include "split/output_names.h"
#include "split/recovery_commit.h"
#include "split/recovery_layout.h"
#include "split/recovery_pass.h"
#include "split/recovery_stripes.h"
#include "split/split_thread_count.h"

namespace qx {
namespace {

// The upper limit of threads for the pass, at least 1 even when run.threads is 0. The file length
// counts only with threads_by_work set; otherwise a short file is offered run.threads as well.
unsigned offered_threads(const run_services& run, const split_plan& plan) {
  if (run.threads_by_work && plan.file_length < threads_pay_from_bytes)
    return 1;
  return std::max(1u, run.threads);
}

// The one upload file (-u) that takes the recovery parts behind the data
// parts, open: the one they left open, or, with -pr alone, own made for
// them. Nullptr when each recovery part is a file of its own.
open_upload* upload_for_recovery(run_services& run, const planned_split& split,
                                 open_upload* upload, open_upload& own) {
  if (!split.source.plan.has(OPT_UPLOAD_SINGLE)) return nullptr;
  if (upload == nullptr) upload = &own;
  // A file the data parts left open is taken as it is, so that the recovery parts land behind
  // them.
  if (!upload->file.is_open()) {
    const std::string name = output_name(split.outputs, 'u', 1);
    if (!upload->file.create(run.files, name, upload->buffer))
      run.report.end(ending::cannot_write, name);
  }
  return upload;
}

// The source read again must be the one the data parts were made of.
void refuse_a_changed_source(reporter& report, const opened_source& reading,
                             std::optional<std::uint32_t> data_crc,
                             std::uint32_t whole_crc) {
  // Without data parts there is no earlier CRC, and nothing is compared.
  if (data_crc && *data_crc != whole_crc)
    report.end(ending::source_unreadable, reading.source_path);
}

}  // namespace

void refuse_recovery_outputs(run_services& run, const settings& s,
                             const part_selection& recovery_wanted,
                             const planned_split& split) {
  if (!s.recovery_count) return;
  const split_plan& plan = split.source.plan;
  const std::vector<unsigned> numbers = recovery_numbers(s, recovery_wanted);
  if (numbers.empty())
    run.report.end(
        ending::recovery_count_refused,
        std::to_string(std::min(max_recovery_blocks, plan.part_count)));
  std::vector<std::string> outputs;
  for (unsigned number : numbers)
    outputs.push_back(recovery_file_name(plan, split.outputs, number));
  refuse_outputs_that_are_inputs(run.report, run.files, split.reading,
                                 split.sender, outputs);
}

unsigned write_recovery_parts(run_services& run, const settings& s,
                              const part_selection& recovery_wanted,
                              const planned_split& split,
                              std::optional<std::uint32_t> data_crc,
                              open_upload* upload) {
  assert(s.recovery_count);
  // The whole number asked for, not the number selected: with 4 recovery parts of which 2 are
  // selected, count is 4 while numbers holds 2.
  const auto count = static_cast<unsigned>(*s.recovery_count);
  const std::vector<unsigned> numbers = recovery_numbers(s, recovery_wanted);
  if (numbers.empty()) return 0;
  const split_plan& plan = split.source.plan;

  // Has to live until the commit below, since into may point to it.
  open_upload own_upload;
  open_upload* into = upload_for_recovery(run, split, upload, own_upload);
  std::vector<recovery_output> outputs =
      lay_out_recovery_parts(run, s, split, numbers, count, data_crc, into);
  // Disjoint stretches of whole stripes, one for each thread.
  const recovery_stripes stripes =
      recovery_stripes_for(outputs.size(), offered_threads(run, plan),
                           recovery_data_size(plan.split_size));
  const recovery_pass_sums sums =
      run_recovery_pass(run, split, outputs, stripes);
  // Must stand before the commit, while a changed source can still end the run with no recovery
  // part in place.
  refuse_a_changed_source(run.report, split.reading, data_crc, sums.whole_crc);
  commit_recovery_parts(run.report, split.source, count, outputs, sums,
                        into ? &into->file : nullptr,
                        into ? output_name(split.outputs, 'u', 1) : "");
  return static_cast<unsigned>(outputs.size());
}

}  // namespace qx
