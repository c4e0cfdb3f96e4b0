/*
 * Ends the run when part 1 cannot serve as the set's first part; recovery parts of the set skip
 * the check, and later parts naming the set excuse all but a missing or unreadable part 1.
 */
#include "combine/first_part_check.h"

#include "files/identity.h"

namespace qx {

void refuse_first_part(file_system& files, reporter& report,
                       const first_part_scene& scene) {
  if (scene.has_recovery) return;
  const examined_part* first = scene.survey.first_part();
  // The code below relies on report.end not returning, as first is dereferenced next.
  if (first == nullptr || first->reading == part_reading::unreadable)
    report.end(ending::first_part_missing, scene.shown);
  switch (first->reading) {
    case part_reading::not_a_part:
    case part_reading::wrong_magic_line:
      // Where the later parts name the set, part 1 may be among them.
      if (scene.named_by_others) return;
      report.end(ending::not_a_part_file, first->found.shown_path);
    case part_reading::damaged_header:
      if (scene.named_by_others) return;
      // The removal has to come before report.end, which ends the run.
      if (!scene.keep) remove_if_same(files, first->found.open_path, first->id);
      report.end(ending::damaged_first_header, first->found.shown_path);
    case part_reading::accepted:
    case part_reading::unreadable:
      break;
  }
  if (first->new_style()) {
    if (!describes_a_set(first->header) && !scene.named_by_others)
      report.end(ending::damaged_first_header, first->found.shown_path);
    return;
  }
  // An old-style part 1 beside a new-style set named by later parts is passed over.
  if (!scene.set.old_style && scene.named_by_others) return;
  if (first->old.part_number != 1 || first->old.part_count <= 0 ||
      !first->old_name)
    report.end(ending::not_a_part_file, first->found.shown_path);
}

}  // namespace qx
