#pragma once

#include <cstdint>
#include <vector>

#include "combine/examined_part.h"
#include "combine/recovery_set.h"
#include "combine/set_choice.h"
#include "combine/set_survey.h"

namespace qx {

/// Why a file holds a part of the set.
enum class source_kind {
  named,           // its header is the part's, under the part's name
  misnamed,        // its header is the part's, under another part's name
  damaged_header,  // under the part's name, its header damaged
};

/// A file that holds a part of the set, and where its data begins.
struct block_source {
  examined_part* file = nullptr;
  std::int64_t data_offset = 0;
  source_kind kind = source_kind::named;
};

/// The files that hold each part of the set, by part number (1 to the
/// count), best first: the part under its own name, then under another
/// part's, then a damaged header over its data, which stands where a
/// header of the set's values ends. Behind an old-style part 1 the parts
/// are held to its count; beside recovery parts of the set, old-style
/// parts hold none.
std::vector<std::vector<block_source>> assign_blocks(
    const set_survey& survey, const set_reference& set,
    const std::vector<recovery_file*>& set_recovery);

/// The source that file is among the blocks, and the part it holds.
struct file_source {
  const block_source* source = nullptr;  // none: it holds no part
  unsigned block = 0;
};
file_source source_of(const std::vector<std::vector<block_source>>& blocks,
                      const examined_part* file);

/// A first part cut short inside its header is no part at all where
/// recovery parts of the set rebuild part 1: it stays as it is.
bool cut_in_header(const examined_part& p, const set_survey& survey,
                   const set_reference& set,
                   const std::vector<recovery_file*>& set_recovery);

}  // namespace qx
