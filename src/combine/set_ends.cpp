#include "combine/set_ends.h"

#include "combine/companions.h"
#include "combine/part_status.h"
#include "combine/recovery_request.h"

namespace qx {
namespace {

// How many more parts the set needs, and which recovery parts would be
// new to this receiver.
void show_recovery_request(reporter& report, const set_fates& fates,
                           const missing_end& end) {
  const recovery_request request = request_for(
      end.key, end.parts_needed, held_recovery(fates, end.set_recovery));
  report.messages.msg_arg1 = std::to_string(end.parts_needed);
  if (request.numbers.empty()) {
    report.show(note::parts_needed);
    return;
  }
  report.messages.msg_arg2 = request.range;
  report.messages.msg_arg3 = request.command;
  report.show(note::parts_or_recovery_needed);
}

}  // namespace

void end_rebuilt(run_services& run, const part_set_location& location,
                 set_survey& survey, set_fates& fates, rebuilt_file& file,
                 const rebuilt_end& end) {
  // The rename replaces a file of the target name in one step, so that
  // at every moment either the old file or the complete new one is there.
  // The parts go only once the new name is on the disk: after a power
  // loss there must be the parts or the file, never neither. The files
  // read are closed first: Windows replaces no file that is open, and
  // the rebuilt file may take a part's name. The lock stays to the end,
  // so that a run that waited for it finds the set as this one leaves it.
  survey.release_files();
  reporter& report = run.report;
  const std::string temp_name = file.temp_name();
  bool name_stored = true;
  switch (file.commit()) {
    case commit_result::write_failed:
      file.discard();
      report.end(ending::cannot_write_temporary, temp_name);
    case commit_result::rename_failed:
      file.discard();
      report.end(ending::cannot_write, end.path);
    case commit_result::name_not_durable:
      name_stored = false;
      break;
    case commit_result::done:
      break;
  }

  if (end.keep) move_first_companion(run.files, location, end.path, end.id);
  if (name_stored) {
    carry_out(run.files, fates, true, run.threads);
    if (end.keep)
      for (unsigned j = 1; j <= end.part_count; ++j)
        remove_companion(run.files, location, j, end.id);
  }
  show_notes(report, fates, survey, location, true);
  if (end.parts_rebuilt > 0) {
    report.messages.msg_arg1 = std::to_string(end.parts_rebuilt);
    report.show(note::parts_rebuilt);
  }
  std::vector<std::string> not_erased;
  for (const file_fate& ff : fates.files)
    if (ff.failed) not_erased.push_back(ff.found().shown_path);
  if (name_stored)
    for (std::string& unseen :
         unseen_files(run.files, location, survey, end.part_count, end.id))
      not_erased.push_back(std::move(unseen));
  report.messages.msg_arg1 = end.path;
  report.messages.msg_arg2 = std::to_string(end.written);
  if (name_stored && not_erased.empty()) report.end(ending::combined);
  report.show(note::recombined);
  if (!name_stored) report.end(ending::combined_not_durable, end.path);
  for (const std::string& part : not_erased) {
    report.messages.msg_arg1 = part;
    report.show(note::cannot_erase);
  }
  report.end(ending::combined_parts_left);
}

void end_missing(run_services& run, const part_set_location& location,
                 set_survey& survey, set_fates& fates, const missing_end& end) {
  survey.release_files();
  carry_out(run.files, fates, false, run.threads);
  show_notes(run.report, fates, survey, location, false);
  const auto part_count = static_cast<unsigned>(end.parts.size() - 1);
  part_status_table status{};
  for (unsigned m = 1; m <= part_count; ++m) {
    if (end.parts[m].state.complete()) continue;
    bool damaged = false;
    for (const block_source& src : end.parts[m].sources)
      damaged = damaged || src.file->damaged;
    status[0] = 1;
    status[m] = damaged ? PART_BAD_CRC : PART_MISSING;
  }
  reporter& report = run.report;
  report.messages.msg_arg1 = end.target_name;
  report.show(note::parts_to_fetch);
  show_part_list(report, status, part_count);
  if (end.parts_needed > 0) show_recovery_request(report, fates, end);
  report.end(ending::parts_missing);
}

}  // namespace qx
