#pragma once

#include <cstdint>
#include <optional>

#include "common/range.h"
#include "common/run_services.h"
#include "common/settings.h"
#include "files/staged_file.h"
#include "files/streams.h"
#include "split/split_plan.h"

namespace qx {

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
                                         const planned_split& split,
                                         open_upload* kept = nullptr);

}  // namespace qx
