#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "combine/block_layout.h"
#include "combine/block_reading.h"
#include "combine/block_sources.h"
#include "combine/recovery_set.h"
#include "combine/set_choice.h"
#include "combine/set_part.h"
#include "combine/set_survey.h"
#include "common/progress_line.h"
#include "files/file_system.h"

namespace qx {

// A rebuild from recovery parts, and the other choices of recovery parts
// it tries where the file's own CRCs refute one: a recovery part forged,
// or of another version under the same values.

/// The set's blocks as read, and where the rebuild puts what it makes.
struct rebuild_scene {
  file* target = nullptr;  // none: the set is only checked
  const block_layout& layout;
  const std::vector<std::uint32_t>* table;  // the slice CRCs, or none
  std::optional<std::uint32_t> whole_file_crc;
  unsigned part_count = 0;
  unsigned threads = 1;
  progress_line& progress;  // counts what is checked and rebuilt
};

enum class rebuild_outcome {
  done,            // the blocks hold the rebuilt file, checked
  short_of_parts,  // too few sound recovery slices, or one unreadable
  refuted,         // every choice gave what the file's CRCs refute
  write_failed,
};

/// What the tries found.
struct rebuild_tally {
  unsigned short_by = 0;  // more parts the slice that lacks most needs
  std::vector<recovery_file*> used;      // by the rebuild that held
  std::vector<recovery_file*> suspects;  // in one that was refuted
  unsigned rebuilt = 0;                  // parts with a slice rebuilt
  std::uint32_t whole_crc = 0;           // of the rebuilt file
};

/// Rebuilds the lost slices of the blocks from the recovery parts: with
/// all of them first, then passing over each one and each two, a few
/// dozen tries at most, until one the checks hold (every rebuilt slice
/// the table's, and the whole file's CRC-32 the recovery parts', or where
/// they name none, at the end of every part read sound the CRC-32 of the
/// file so far that it carries). On done, the
/// parts hold the rebuilt slices.
rebuild_outcome rebuild_from(const rebuild_scene& scene,
                             const std::vector<recovery_file*>& recovery,
                             set_parts& parts, rebuild_tally& tally);

/// The recovery parts of the set's values by whole-file CRC: the decided
/// group first, then the others, most parts first.
std::vector<std::vector<recovery_file*>> recovery_groups(
    set_survey& survey, const set_reference& set,
    const std::vector<recovery_file*>& decided);

/// Whether, before anything is read, the files there could rebuild the set
/// at all: in every slice as many blocks as there are parts, counting every
/// file long enough to hold its share.
bool could_rebuild(const set_parts& parts,
                   const std::vector<recovery_file*>& recovery,
                   const block_layout& layout, bool has_table,
                   unsigned part_count);

}  // namespace qx
