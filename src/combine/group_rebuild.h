#pragma once

#include <functional>
#include <vector>

#include "combine/rebuild_attempts.h"
#include "combine/rebuilt_file.h"
#include "combine/set_survey.h"
#include "combine/set_try.h"
#include "common/progress_line.h"

namespace qx {

/// What rebuilding from the recovery parts came to; where too few were
/// sound, needed is how many more parts the rebuild by the recovery parts
/// first decided on would need (at least one).
struct group_rebuild {
  rebuild_outcome outcome = rebuild_outcome::short_of_parts;
  unsigned needed = 0;
};

/// Makes a group of recovery parts the try's and reads the data again
/// against its slice table.
using group_take_up = std::function<void(const std::vector<recovery_file*>&)>;

/// Rebuilds the try's set from its recovery parts: from those of the
/// whole-file CRC decided first, then from the recovery parts of another
/// one, each made the try's by take_up. On done the parts hold the
/// rebuilt file; where none holds, the first group is taken up again, and
/// the outcome is refuted where a rebuild was refuted and the first group
/// lacked no part.
group_rebuild rebuild_by_groups(set_try& t, set_survey& survey,
                                rebuilt_file& file, unsigned threads,
                                progress_line& progress,
                                const group_take_up& take_up);

}  // namespace qx
