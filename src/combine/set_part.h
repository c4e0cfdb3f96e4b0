#pragma once

#include <cstdint>
#include <vector>

#include "combine/block_reading.h"
#include "combine/examined_part.h"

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

/// One part of the set as a combine holds it: the files that hold it, best
/// first, and what reading them gave of its block.
struct set_part {
  std::vector<block_source> sources;
  block_state state;
};

/// The parts of a set by number: entry k is part k, 1 to the count; entry
/// 0 stands for none.
using set_parts = std::vector<set_part>;

}  // namespace qx
