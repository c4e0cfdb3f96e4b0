#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "combine/recovery_set.h"
#include "combine/set_agreement.h"
#include "combine/set_survey.h"

namespace qx {

/// A set as its files agree on it.
struct set_reference {
  bool old_style = false;  // an old-style part 1 says only the count
  set_key key;
  unsigned part_count = 0;
  std::optional<std::uint32_t> whole_file_crc;  // its recovery parts'
};

/// The set the files name, and the other sets the files name whose own
/// files, data parts and recovery parts of distinct numbers, are enough to
/// rebuild them: most witnessed first, a few at most.
struct set_choice {
  std::optional<set_reference> decided;  // none: no file names a set
  std::vector<set_reference> alternatives;
};

/// Decides the set from every header the survey read: by the witnesses'
/// agreement, or, behind an old-style part 1 where no recovery part speaks,
/// by part 1 alone.
set_choice choose_set(const set_survey& survey);

/// The recovery parts of the set: of its values and its whole-file CRC.
std::vector<recovery_file*> recovery_of(set_survey& survey,
                                        const set_reference& set);

/// Whether files other than part 1 named the set: part 1 names none, or
/// another.
bool named_by_others(const set_survey& survey, const set_key& key);

}  // namespace qx
