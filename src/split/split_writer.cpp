#include "split/split_writer.h"

#include <optional>
#include <string>
#include <vector>

#include "files/filetime.h"
#include "files/identity.h"
#include "files/staged_file.h"
#include "format/thread_runner.h"
#include "split/output_names.h"
#include "split/part_front.h"
#include "split/part_writer.h"
#include "split/split_thread_count.h"

namespace qx {
namespace {

// The bytes of the source that writing parts 1 to last reads: those of
// the parts written, and in the new style those of the parts before, which
// the whole-file CRC runs through.
std::int64_t bytes_to_read(const split_inputs& in, unsigned last) {
  std::int64_t bytes = 0;
  for (unsigned j = 1; j <= last; ++j)
    if (in.s.new_format || part_selected(in, j))
      bytes += part_data_size(in.plan, j);
  return bytes;
}

// The last part the run writes: the highest selected part that exists, as
// a range may reach past the count ("-r 2,9" of five parts).
unsigned last_written_part(const split_inputs& in) {
  auto j = static_cast<unsigned>(in.plan.part_count);
  while (j > 1 && !part_selected(in, j)) --j;
  return j;
}

// The outputs of parts 1 to last, the ones the run takes.
std::vector<std::string> part_outputs(const split_inputs& in, unsigned last) {
  const char letter = in.plan.has(OPT_BIN) ? 'u' : 'b';
  if (in.plan.has(OPT_UPLOAD_SINGLE))
    return {output_name(in.outputs, letter, 1)};
  std::vector<std::string> names;
  for (unsigned j = 1; j <= last; ++j)
    if (part_selected(in, j))
      names.push_back(output_name(in.outputs, letter, j));
  return names;
}

// Removes what the split moved into place, as long as each name is still
// the file it wrote.
void withdraw(file_system& files, const std::vector<placed_output>& placed) {
  for (const placed_output& out : placed)
    remove_if_same(files, out.name, out.id);
}

}  // namespace

std::optional<std::uint32_t> write_parts(run_services& run, const settings& s,
                                         const part_selection& part_wanted,
                                         const planned_split& split,
                                         open_upload* kept) {
  const split_plan& plan = split.source.plan;
  const split_inputs in{
      s,         part_wanted, plan, split.reading, split.outputs,
      run.files, run.progress};
  const unsigned last = last_written_part(in);
  refuse_outputs_that_are_inputs(run.report, run.files, split.reading,
                                 split.sender, part_outputs(in, last));
  const part_framing framing{
      s, split.source, split.sender.text,
      plan.has(OPT_BIN) ? dos_time_from_unix(run.clock()) : 0};
  const unsigned threads =
      split_threads_for(plan, last, run.threads, run.threads_by_work);

  split_shared shared(last);
  // Several threads write one upload file at offsets laid out beforehand;
  // so does one thread that leaves it open for the recovery parts.
  page_buffer upload_buffer{4096};
  staged_file upload;
  if ((threads > 1 || kept != nullptr) && plan.has(OPT_UPLOAD_SINGLE)) {
    shared.upload_by_offset = true;
    shared.keep_upload = kept != nullptr;
    shared.upload = kept != nullptr ? &kept->file : &upload;
    page_buffer& buffer = kept != nullptr ? kept->buffer : upload_buffer;
    const std::string name =
        output_name(split.outputs, plan.has(OPT_BIN) ? 'u' : 'b', 1);
    if (!shared.upload->create(run.files, name, buffer))
      run.report.end(ending::cannot_write, name);
    shared.upload_parts = lay_out_upload(framing, part_wanted, last);
    // Its room set aside at once, the threads' writes only fill it.
    shared.upload->handle().reserve(shared.upload_parts.length);
  }
  run.progress.begin(plan.has(OPT_UPLOAD_SINGLE) ? progress_stage::upload_file
                                                 : progress_stage::splitting,
                     bytes_to_read(in, last));
  run_on_threads(threads, thread_work::shared, [&](unsigned) {
    try {
      write_parts_in_turn(in, framing, shared);
    } catch (...) {
      // The others stop at their next part.
      shared.sequence.stop();
      throw;
    }
  });
  if (shared.failure) {
    if (shared.failure->withdraw) withdraw(run.files, shared.placed);
    run.report.end(shared.failure->end, shared.failure->arg);
  }
  if (kept != nullptr) {
    kept->end = shared.upload_parts.length;
    kept->bin_offset = shared.upload_parts.bin_offset;
  }
  if (!s.new_format || last != static_cast<unsigned>(plan.part_count))
    return std::nullopt;
  return shared.whole_crc;
}

}  // namespace qx
