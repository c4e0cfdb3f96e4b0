#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/range.h"
#include "common/run_services.h"
#include "common/settings.h"
#include "files/staged_file.h"
#include "files/streams.h"
#include "split/split_plan.h"

namespace qx {

/// Where the outputs that no -u name places go, without their suffix: the
/// part base name in the working directory, or beside the source when the
/// start-up asks for that (settings::parts_beside_source).
std::string unplaced_output_base(const settings& s, const split_job& job);

/// The name of output file j of the split: a part (letter 'b'), the
/// wrapped part of -b and -u2 ('u'), the wrapped recovery part ('v'), or
/// the one upload file of -u; in the -u or -u2 directory when one is
/// given, after the -u2 name when one is given.
std::string output_name(const settings& s, const split_job& job, char letter,
                        unsigned j);

/// Ends the run, before it creates anything, when one of outputs is the
/// source or the -sf template, under whatever name, link or spelling
/// reaches it ("qx x.b02 -2", "qx x.dat -u here/x.dat" with here a link to
/// "."): moved into place, the output would replace that file.
void refuse_outputs_that_are_inputs(reporter& report, file_system& files,
                                    const split_job& job,
                                    const std::vector<std::string>& outputs);

/// The one upload file of -u when recovery parts follow the data parts in
/// it: the data parts leave it open, ending at end; bin_offset stands
/// behind its first "#BIN#" line, which the padding counts from (0 before
/// any).
struct open_upload {
  page_buffer buffer{4096};
  staged_file file;
  std::int64_t end = 0;
  std::int64_t bin_offset = 0;
};

/// Writes every selected part of the plan, each from its own offset of the
/// source and with up to run.threads threads at once, finishing them in
/// number order. Returns the finished CRC-32 of the whole source when the
/// parts ran through all of it (new style, up to the last part). A part that
/// cannot be written in full, or a source that cannot be read in full, ends the
/// run; the parts finished before stay. With kept, the one upload file of
/// -u is written into kept->file and left open for the recovery parts.
std::optional<std::uint32_t> write_parts(run_services& run, const settings& s,
                                         const part_selection& part_wanted,
                                         split_job& job,
                                         open_upload* kept = nullptr);

/// Reports what a split created: recovery_parts recovery parts besides the
/// data parts, the upload file, the end and the note on binary sending.
void report_created(reporter& report, const settings& s, const split_job& job,
                    unsigned recovery_parts);

}  // namespace qx
