#pragma once

#include <string>

#include "combine/set_choice.h"
#include "combine/set_survey.h"
#include "common/reporter.h"
#include "files/file_system.h"

namespace qx {

/// What the check of part 1 goes by.
struct first_part_scene {
  const set_survey& survey;
  const set_reference& set;
  bool has_recovery = false;     // recovery parts of the set are there
  bool named_by_others = false;  // not part 1 but the others named the set
  bool keep = false;             // -dp
  std::string shown;             // part 1's name, where no file has it
};

/// Without recovery parts of the set, or later parts that name it, part 1
/// must be a part whose header names a set: the run ends where it is not,
/// as it always has, and a damaged header goes unless it is kept.
void refuse_first_part(file_system& files, reporter& report,
                       const first_part_scene& scene);

}  // namespace qx
