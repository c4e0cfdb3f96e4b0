/*
 * Folds the blocks' CRC-32s into that of the file and judges the parts by it. crc_through appends
 * one block; whole_crc runs it over the parts in order, and chain_holds compares the value after
 * each step with what that part carries. Element m of the parts stands for block m - 1, so the
 * loops start at 1 and pass over element 0.
 */
#include "combine/block_chain.h"

#include <algorithm>

#include "arith/crc.h"

namespace qx {

std::int64_t block_length(const block_state& state, const block_layout& layout,
                          int block) {
  return state.new_style ? layout.length(block) : state.length;
}

std::uint32_t crc_through(std::uint32_t before, const block_state& state,
                          const block_layout& layout, int block) {
  // Combining shifts the first CRC past the second's bytes, so a wrong block length spoils the
  // result even when both CRCs are right.
  return crc32_combine(
      before, block_crc(state, layout, block),
      static_cast<std::uint64_t>(block_length(state, layout, block)));
}

std::uint32_t whole_crc(const set_parts& parts, const block_layout& layout) {
  std::uint32_t whole = 0;
  for (std::size_t m = 1; m < parts.size(); ++m)
    whole = crc_through(whole, parts[m].state, layout, static_cast<int>(m) - 1);
  return whole;
}

bool all_whole(const set_parts& parts, unsigned upto) {
  for (unsigned m = 1; m <= upto; ++m)
    if (!parts[m].state.whole_intact || !parts[m].state.complete())
      return false;
  return true;
}

bool whole_crc_holds(std::uint32_t whole, const block_state& last,
                     std::optional<std::uint32_t> named) {
  // A last part that is old-style or carries no CRC contradicts nothing, so it passes.
  return !last.new_style || !last.running_crc || whole == *last.running_crc ||
         (named && whole == *named);
}

bool whole_holds(const set_parts& parts, const block_layout& layout,
                 std::optional<std::uint32_t> named) {
  return whole_crc_holds(whole_crc(parts, layout), parts.back().state, named);
}

bool chain_holds(const set_parts& parts, const block_layout& layout) {
  std::uint32_t so_far = 0;
  for (std::size_t m = 1; m < parts.size(); ++m) {
    const block_state& state = parts[m].state;
    so_far = crc_through(so_far, state, layout, static_cast<int>(m) - 1);
    // Here a missing CRC fails, unlike in whole_crc_holds.
    if (!state.running_crc || *state.running_crc != so_far) return false;
  }
  return true;
}

bool whole_by_own_crcs(const set_parts& parts) {
  for (std::size_t m = 1; m < parts.size(); ++m) {
    const set_part& part = parts[m];
    if (!part.state.new_style) return false;
    if (part.state.whole_intact) continue;
    const bool may_hold = std::any_of(
        part.sources.begin(), part.sources.end(), [](const block_source& src) {
          // own_crc_held counts only once data_read is set; an unread file still may hold.
          return src.file->new_style() && !src.file->damaged &&
                 !src.file->data_unreadable &&
                 !(src.file->data_read && !src.file->own_crc_held);
        });
    if (!may_hold) return false;
  }
  return true;
}

}  // namespace qx
