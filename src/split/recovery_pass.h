#pragma once

#include <cstdint>
#include <vector>

#include "common/run_services.h"
#include "format/recovery_part.h"
#include "split/recovery_layout.h"
#include "split/recovery_stripes.h"
#include "split/split_plan.h"

namespace qx {

/// What the recovery pass found of one output's recovery data.
struct recovery_data_sums {
  std::vector<std::uint32_t> slice_crcs;  // the finished CRC-32 of each slice
  std::uint32_t crc32 = 0;                // the finished CRC-32 of all of it
  std::uint16_t crc16 = 0;  // the CRC-16 accumulator, for the AUTOBIN line
};

/// What the recovery pass found as it read the source.
struct recovery_pass_sums {
  slice_layout layout;  // of the data blocks and the recovery data
  /// The finished CRC-32 of each slice of every data block, block i's at
  /// i * the slice count.
  std::vector<std::uint32_t> data_slices;
  std::uint32_t whole_crc = 0;              // of the source as the pass read it
  std::vector<recovery_data_sums> outputs;  // in the order of the outputs
};

/// Makes the recovery data of outputs, reading the source stripe by stripe
/// once more, on stripes.threads threads each over its own stretch of whole
/// stripes, and writes it into each output behind its header (data_at).
/// The CRCs of the slices a stretch reaches into are joined once the
/// threads are. A source that cannot be read or an output that cannot be
/// written ends the run.
recovery_pass_sums run_recovery_pass(
    run_services& run, const planned_split& split,
    const std::vector<recovery_output>& outputs,
    const recovery_stripes& stripes);

}  // namespace qx
