#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "combine/block_layout.h"
#include "combine/block_reading.h"
#include "combine/block_sources.h"
#include "combine/combine_parts.h"
#include "combine/set_choice.h"
#include "combine/set_part.h"
#include "combine/set_survey.h"
#include "common/reporter.h"
#include "files/file_system.h"

namespace qx {

// What becomes of every file of the set's names at the end of a combine,
// once the run knows whether the file was rebuilt: nothing is erased
// before, and a file whose own CRCs hold is never erased because it
// disagrees.

/// What a file is left as.
enum class fate {
  untouched,  // none of the set's business, or a part that stays as it is
  remove,     // of the set: goes once the file is rebuilt
  erase,      // damaged, or (as parts always were) a stranger: goes anyway
  keep,       // kept on purpose, named with a note
};

/// One file and what becomes of it.
struct file_fate {
  const examined_part* part = nullptr;      // a file in a part's place, or
  const recovery_file* recovery = nullptr;  // one in a recovery part's
  fate f = fate::untouched;
  std::optional<note> why =
      std::nullopt;  // the message that says why it is kept or erased
  bool gone = false;
  bool failed = false;  // it should have gone, and could not be removed

  const found_file& found() const {
    return part != nullptr ? part->found : recovery->found;
  }
  const std::optional<file_identity>& id() const {
    return part != nullptr ? part->id : recovery->id;
  }
};

/// What a combine found out that decides the fates.
struct set_outcome {
  const set_survey& survey;
  const set_reference& set;
  const std::vector<recovery_file*>& set_recovery;
  const set_parts& parts;
  const block_layout& layout;
  const std::vector<examined_part*>& used;  // parts whose data was read
  const std::vector<recovery_file*>& used_recovery;  // by the rebuild
  const std::vector<recovery_file*>& suspects;       // in a refuted rebuild
  bool keep;                                         // -dp
  bool named_by_others;  // not part 1 but the others named the set
  bool rebuilt;
  std::uint32_t whole_crc;  // of the rebuilt file
};

/// The fates of every file, and the files used under another name.
struct set_fates {
  std::vector<file_fate> files;
  std::vector<std::pair<const examined_part*, unsigned>> misnamed_parts;
  std::vector<const recovery_file*> misnamed_recovery;
};

set_fates decide_fates(const set_outcome& outcome);

/// Removes what goes: of the set only once the file is rebuilt and its
/// name durable, the rest also when the run fails; with up to `threads`
/// threads.
void carry_out(file_system& files, set_fates& fates, bool rebuilt,
               unsigned threads);

/// The notes on the files the run did not use as they are named, and on a
/// folder it could not list. A file that should have gone and stays is
/// named (note::cannot_erase): here after a failed combine, behind
/// note::recombined after a rebuild.
void show_notes(reporter& report, const set_fates& fates,
                const set_survey& survey, const part_set_location& location,
                bool rebuilt);

/// The numbers of the recovery parts of the set that stay sound.
std::vector<unsigned> held_recovery(
    const set_fates& fates, const std::vector<recovery_file*>& set_recovery);

/// The files under a name of the set (parts 1 to count, recovery parts)
/// that the survey never saw (they could not be looked at, or came
/// meanwhile), the rebuilt file aside: they stay, named as files that
/// could not be erased.
std::vector<std::string> unseen_files(
    file_system& files, const part_set_location& location,
    const set_survey& survey, unsigned count,
    const std::optional<file_identity>& rebuilt);

}  // namespace qx
