/*
 * Tries one group of recovery parts after another until a rebuild holds or a write fails. The try
 * already holds the first group, so take_up runs only when switching to another.
 */
#include "combine/group_rebuild.h"

#include <algorithm>

namespace qx {

group_rebuild rebuild_by_groups(set_try& t, set_survey& survey,
                                rebuilt_file& file, unsigned threads,
                                progress_line& progress,
                                const group_take_up& take_up) {
  const std::vector<std::vector<recovery_file*>> groups =
      recovery_groups(survey, t.reference, t.recovery);
  unsigned needed = 0;
  bool refuted = false;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) take_up(groups[g]);
    // Built anew for each group, since take_up changes the table and CRC it is made from.
    const rebuild_scene scene{file.out(),     t.layout.blocks,
                              t.layout.table, t.reference.whole_file_crc,
                              t.part_count(), threads,
                              progress};
    // What earlier groups were caught giving stays known.
    const std::vector<recovery_file*> suspects = t.tally.suspects;
    t.tally = {};
    t.tally.suspects = suspects;
    switch (rebuild_from(scene, t.recovery, t.parts, t.tally)) {
      case rebuild_outcome::done:
        return {rebuild_outcome::done};
      case rebuild_outcome::write_failed:
        return {rebuild_outcome::write_failed};
      case rebuild_outcome::refuted:
        refuted = true;
        break;
      case rebuild_outcome::short_of_parts:
        break;
    }
    // Only the first group's shortage counts: if it lacks 2 parts and a later group 5, the result
    // says 2.
    if (g == 0) needed = t.tally.short_by;
  }
  if (groups.size() > 1) take_up(groups.front());
  if (refuted && needed == 0) return {rebuild_outcome::refuted};
  // needed can still be 0 here, as when there is no target file to write; callers then get 1.
  return {rebuild_outcome::short_of_parts, std::max(needed, 1u)};
}

}  // namespace qx
