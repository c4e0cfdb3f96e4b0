/*
 * Reads the blocks of a set from the files that hold them and records which slices came out sound.
 * A layout from layout_for or untabled_layout steers it: unread_block makes the starting state,
 * and read_part passes that state through read for one source after another. Parts count from 1
 * and blocks from 0, hence the m - 1 throughout. All reads share buffer_, so one reader can do
 * only one read at a time.
 */
#include "combine/set_reader.h"

#include <algorithm>
#include <span>

namespace qx {

set_layout untabled_layout(const set_reference& set) {
  return {whole_block_layout(static_cast<int>(set.part_count),
                             set.key.split_size, set.key.total_length),
          nullptr};
}

set_layout layout_for(const set_reference& set,
                      const std::vector<recovery_file*>& set_recovery) {
  // The table needs one CRC per slice of every part: 5 parts of 4 slices take 20. An empty slice
  // list is refused first, as 0 would equal 5 * 0. The layout points into the recovery file, which
  // must outlive it.
  for (const recovery_file* r : set_recovery)
    if (!r->own_slice_crcs.empty() &&
        r->data_slice_crcs.size() == set.part_count * r->own_slice_crcs.size())
      return {layout_of(r->header), &r->data_slice_crcs};
  return untabled_layout(set);
}

block_state unread_block(const set_layout& layout, unsigned m) {
  const block_layout& blocks = layout.blocks;
  block_state state(blocks.slice_count);
  if (layout.table != nullptr && static_cast<int>(m) == blocks.part_count)
    for (std::uint32_t s = 0; s < blocks.slice_count; ++s)
      if (blocks.slice_length(static_cast<int>(m) - 1, s) == 0)
        state.slice_intact[s] = true;
  return state;
}

std::int64_t bytes_to_read(const set_layout& layout, const set_parts& parts) {
  std::int64_t bytes = 0;
  for (std::size_t m = 1; m < parts.size(); ++m) {
    if (parts[m].sources.empty()) continue;
    const block_source& src = parts[m].sources.front();
    // Only the first source counts, though read_part may go on to others. The floor of 0 covers an
    // old-style file shorter than its data offset.
    bytes += src.file->new_style()
                 ? layout.blocks.length(static_cast<int>(m) - 1)
                 : std::max<std::int64_t>(0, src.file->size - src.data_offset);
  }
  return bytes;
}

block_io set_reader::read(const set_layout& layout, const block_source& src,
                          unsigned m, const block_target& target,
                          block_state& state, progress_line& progress) {
  const int block = static_cast<int>(m) - 1;
  const block_layout& blocks = layout.blocks;
  std::span<const std::uint32_t> table;
  // Part 3 with 4 slices to a block takes entries 8 to 11; without a table the span stays empty.
  if (layout.table != nullptr)
    table = std::span(*layout.table)
                .subspan(static_cast<std::size_t>(block) * blocks.slice_count,
                         blocks.slice_count);
  const block_io io =
      src.file->new_style()
          ? read_new_block(*src.file, src.data_offset, block, blocks, table,
                           target, buffer_, state, progress)
          : read_old_block(*src.file, src.data_offset, target, buffer_, state,
                           progress);
  if (io == block_io::done) used_.push_back(src.file);
  return io;
}

// Sources add to one state, so a later file can supply slices an earlier one lacked. Only a write
// failure stops the loop; done does not mean the block is complete, which the caller learns from
// part.state.
block_io set_reader::read_part(const set_layout& layout, unsigned m,
                               set_part& part, const block_target& target,
                               progress_line& progress) {
  part.state = unread_block(layout, m);
  for (const block_source& src : part.sources) {
    if (part.state.complete()) break;
    if (read(layout, src, m, target, part.state, progress) ==
        block_io::write_failed)
      return block_io::write_failed;
  }
  return block_io::done;
}

void set_reader::read_unread_sources(const set_layout& layout,
                                     const set_parts& parts) {
  progress_line unshown;
  for (std::size_t m = 1; m < parts.size(); ++m)
    for (const block_source& src : parts[m].sources) {
      examined_part& p = *src.file;
      if (p.data_read || p.data_unreadable) continue;
      // A scratch state with no target or table: the part's own state and used_ stay as they were.
      block_state state(layout.blocks.slice_count);
      if (p.new_style())
        read_new_block(p, src.data_offset, static_cast<int>(m) - 1,
                       layout.blocks, {}, {}, buffer_, state, unshown);
      else
        read_old_block(p, src.data_offset, {}, buffer_, state, unshown);
    }
}

}  // namespace qx
