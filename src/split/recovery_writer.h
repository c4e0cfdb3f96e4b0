#pragma once

#include <cstdint>
#include <optional>

#include "common/range.h"
#include "common/run_services.h"
#include "common/settings.h"
#include "split/split_plan.h"
#include "split/split_writer.h"

namespace qx {

/// Ends the run, before any part is written, when the recovery parts s asks
/// for cannot be written: -pr selects none of them, or one
/// would replace the source or the -sf template, under whatever name
/// reaches them.
void refuse_recovery_outputs(run_services& run, const settings& s,
                             const part_selection& recovery_wanted,
                             const planned_split& split);

/// Writes the recovery parts s.recovery_count asks for (those of them that
/// recovery_wanted marks, with -pr) beside the data parts, reading the
/// source once more stripe by stripe with up to run.threads threads.
/// data_crc is the whole-file CRC-32 of the data parts, when they were
/// written: a source whose bytes are not the same any more ends the run
/// with no recovery part in place. Returns how many were written; every
/// failure ends the run, the data parts staying as they are. With -u the
/// wrapped recovery parts follow the data parts in upload, which the data
/// parts left open, and the file is moved into place only with them all
/// (without data parts, one is made for them).
unsigned write_recovery_parts(run_services& run, const settings& s,
                              const part_selection& recovery_wanted,
                              const planned_split& split,
                              std::optional<std::uint32_t> data_crc,
                              open_upload* upload);

}  // namespace qx
