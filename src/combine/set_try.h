#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "combine/block_reading.h"
#include "combine/file_fates.h"
#include "combine/rebuild_attempts.h"
#include "combine/rebuilt_file.h"
#include "combine/recovery_set.h"
#include "combine/set_choice.h"
#include "combine/set_part.h"
#include "combine/set_reader.h"
#include "combine/set_survey.h"
#include "common/progress_line.h"
#include "files/file_system.h"

namespace qx {

/// How reading a try's parts ended: every part read (done), the rebuilt
/// file refusing a write, or stopped at a stranger, a later part in its
/// place whose magic line is wrong where no other file holds the part and
/// no recovery part speaks.
struct blocks_read {
  block_io io = block_io::done;
  const examined_part* stranger = nullptr;
};

/// One try of a candidate set: the set taken up, its recovery parts and
/// the slices they cut, the parts and what reading and rebuilding them
/// found. A try that fails is reset, and leaves every file as it was for
/// the next.
struct set_try {
  set_reference reference;
  std::vector<recovery_file*> recovery;  // the set's
  bool named_by_others = false;  // not part 1 but the others named the set
  set_layout layout;

  set_parts parts;
  set_reader reader;
  rebuild_tally tally;
  std::uint32_t dos_time = 0;  // an old-style set's, from its last part

  unsigned part_count() const { return reference.part_count; }

  /// The whole-file CRC that recovery parts of the set name, if any.
  std::optional<std::uint32_t> named_whole_crc() const;

  /// Where the blocks go: into out, at their layout places where recovery
  /// parts of the set speak.
  set_target target(file* out) const { return {out, !recovery.empty()}; }

  /// Whether the files there could rebuild the set at all.
  bool can_rebuild() const;

  /// Makes set the one this try rebuilds, with its recovery parts and the
  /// slices of its code.
  void take_up_set(set_survey& survey, const set_reference& set);

  /// Makes group the set's recovery parts, with the whole-file CRC they
  /// name and the slices of their table.
  void take_up_group(const std::vector<recovery_file*>& group);

  /// Reads the parts' data from nothing, part by part, into file where it
  /// is written, counting it on progress, and where the last part is an
  /// old-style one read whole, takes the date and time behind its name.
  blocks_read read_blocks(rebuilt_file& file, const set_survey& survey,
                          progress_line& progress);

  /// The bytes the blocks stand for in the file, as they were read.
  std::int64_t blocks_length() const;

  /// What the try came to, for the fates of the files: keep with -dp,
  /// rebuilt where the file was.
  set_outcome outcome(const set_survey& survey, bool keep, bool rebuilt) const;

  /// Forgets what reading and rebuilding found, for the next try.
  void reset();
};

}  // namespace qx
