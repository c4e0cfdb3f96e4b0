#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/progress_line.h"
#include "common/range.h"
#include "common/settings.h"
#include "files/file_system.h"
#include "files/staged_file.h"
#include "split/output_names.h"
#include "split/part_front.h"
#include "split/part_sequence.h"
#include "split/split_plan.h"

namespace qx {

// What every writer of a split's parts reads besides the parts' fronts.
struct split_inputs {
  const settings& s;
  const part_selection& part_wanted;
  const split_plan& plan;
  const opened_source& reading;
  const output_names& outputs;
  file_system& files;
  progress_line& progress;
};

inline bool part_selected(const split_inputs& in, unsigned j) {
  return part_selected(in.plan, in.part_wanted, j);
}

// What ends a split, and the name its message shows.
struct split_failure {
  ending end;
  std::string arg;
  /// The source was not what its size said when the split began: the
  /// outputs already moved into place describe another file, and go too.
  bool withdraw = false;
};

// An output the split has moved into place, as the file it was then.
struct placed_output {
  std::string name;
  std::optional<file_identity> id;
};

// What the threads of one split share. The running CRC and the failure
// are touched only by the thread whose turn it is.
struct split_shared {
  explicit split_shared(unsigned last_part)
      : last(last_part), sequence(last_part) {}

  const unsigned last;  // the last part written
  part_sequence sequence;
  // One upload file written by several threads: made before they start,
  // each part written at the offset the layout gives it, moved into place
  // in the last part's turn; or, when recovery parts follow, left open for
  // them, which begin at its laid-out length.
  bool upload_by_offset = false;
  bool keep_upload = false;
  staged_file* upload = nullptr;
  upload_layout upload_parts;
  std::uint32_t whole_crc = 0;        // finished CRC-32 of the finished parts
  std::vector<placed_output> placed;  // in number order
  std::optional<split_failure> failure;
};

/// Writes parts as shared.sequence hands them out, until none is left or
/// the split stops: the header and the data at once, the trailer and the
/// late fields in the part's turn, when the CRC of everything before it is
/// known. A part that fails ends the split in its turn (shared.failure):
/// the parts before it are finished, no part after it is. Each thread of a
/// split calls it once, and has buffers of its own.
void write_parts_in_turn(const split_inputs& in, const part_framing& framing,
                         split_shared& shared);

}  // namespace qx
