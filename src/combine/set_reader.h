#pragma once

#include <cstdint>
#include <vector>

#include "combine/block_layout.h"
#include "combine/block_reading.h"
#include "combine/recovery_set.h"
#include "combine/set_choice.h"
#include "combine/set_part.h"
#include "common/progress_line.h"
#include "files/streams.h"

namespace qx {

/// The slices a set's blocks are read by: the layout of its coding, and
/// the slice CRCs of its table where a recovery part of the set carries one.
struct set_layout {
  block_layout blocks;
  const std::vector<std::uint32_t>* table = nullptr;
};

/// Where the set's blocks go in the file being rebuilt: into out (none:
/// they are only checked), each at its place in the layout, or where no
/// recovery part of the set speaks, behind the one before it.
struct set_target {
  file* out = nullptr;
  bool at_layout_places = false;
};

/// One slice to a block, no table.
set_layout untabled_layout(const set_reference& set);

/// The slices as the first recovery part of the set with a slice table
/// gives them, or one to a block.
set_layout layout_for(const set_reference& set,
                      const std::vector<recovery_file*>& set_recovery);

/// What block m holds before a file of it is read: nothing, but where the
/// set's table speaks, the slices past the end of the short last part,
/// which hold nothing and so are always sound.
block_state unread_block(const set_layout& layout, unsigned m);

/// The data that reading the blocks goes through: of every block that a
/// file holds, its length, or an old-style part's bytes behind its header.
std::int64_t bytes_to_read(const set_layout& layout, const set_parts& parts);

/// Reads the files of a set's blocks through one buffer, and keeps the
/// files whose data it read.
class set_reader {
 public:
  /// Reads the data that src holds of block m into state, and into
  /// target, counting it on progress.
  block_io read(const set_layout& layout, const block_source& src, unsigned m,
                const block_target& target, block_state& state,
                progress_line& progress);

  /// Reads part m's files, best first, into its state from nothing, until
  /// its block is complete.
  block_io read_part(const set_layout& layout, unsigned m, set_part& part,
                     const block_target& target, progress_line& progress);

  /// Reads whole every file of the set whose data was not read whole (another
  /// spelling of a part read before it, or one whose slices others gave):
  /// it may hold another version's data. Its bytes are no part of the
  /// run's progress.
  void read_unread_sources(const set_layout& layout, const set_parts& parts);

  /// The files whose data was read for the set.
  const std::vector<examined_part*>& used() const { return used_; }
  void forget_used() { used_.clear(); }

 private:
  page_buffer buffer_{stream_buffer_size};
  std::vector<examined_part*> used_;
};

}  // namespace qx
