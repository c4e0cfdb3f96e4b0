#pragma once

#include <cstdint>
#include <vector>

#include "combine/examined_part.h"
#include "combine/recovery_set.h"
#include "combine/set_choice.h"
#include "combine/set_part.h"
#include "combine/set_survey.h"

namespace qx {

/// The parts of the set, each with the files that hold it, best first: the part
/// under its own name, then under another part's, then a damaged header over
/// its data, which stands where a header of the set's values ends. Behind an
/// old-style part 1 the parts are held to its count; beside recovery parts of
/// the set, old-style parts hold none.
set_parts assign_blocks(const set_survey& survey, const set_reference& set,
                        const std::vector<recovery_file*>& set_recovery);

/// The source that file is among the blocks, and the part it holds.
struct file_source {
  const block_source* source = nullptr;  // none: it holds no part
  unsigned block = 0;
};
file_source source_of(const set_parts& parts, const examined_part* file);

/// A first part cut short inside its header is no part at all where
/// recovery parts of the set rebuild part 1: it stays as it is.
bool cut_in_header(const examined_part& p, const set_survey& survey,
                   const set_reference& set,
                   const std::vector<recovery_file*>& set_recovery);

}  // namespace qx
