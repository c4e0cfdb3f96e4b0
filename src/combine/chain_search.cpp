#include "combine/chain_search.h"

#include "combine/block_chain.h"

namespace qx {
namespace {

// The choices of file for each block: the block as read, then every other
// file of it that is sound by its own CRCs and differs from it in its data
// or in the CRC-32 of the file so far that it carries. Checking a file
// only reads it: the block as read stays in place, for the rebuild that
// needs it where no chain is found.
std::vector<part_choices> gather_choices(set_reader& reader,
                                         const set_layout& layout,
                                         const set_parts& parts) {
  progress_line unshown;
  std::vector<part_choices> offered(parts.size());
  for (std::size_t m = 1; m < parts.size(); ++m) {
    const int block = static_cast<int>(m) - 1;
    const block_state& as_read = parts[m].state;
    offered[m].choices.push_back({nullptr, as_read});
    if (parts[m].sources.size() < 2) continue;
    const std::uint32_t read_crc = block_crc(as_read, layout.blocks, block);
    for (const block_source& src : parts[m].sources) {
      block_state state = unread_block(layout, static_cast<unsigned>(m));
      reader.read(layout, src, static_cast<unsigned>(m), {}, state, unshown);
      const bool same = block_crc(state, layout.blocks, block) == read_crc &&
                        state.running_crc == as_read.running_crc;
      if (state.whole_intact && state.complete() &&
          state.length == as_read.length && !same)
        offered[m].choices.push_back({&src, std::move(state)});
    }
  }
  return offered;
}

}  // namespace

bool search_chain(std::vector<part_choices>& parts, const block_layout& layout,
                  std::optional<std::uint32_t> named) {
  const std::size_t count = parts.size() - 1;
  unsigned budget = 4096;  // steps of the search, against a hostile folder
  const auto search = [&](auto& self, std::size_t m, std::uint32_t so_far,
                          const block_state* last) {
    if (m > count)
      return last == nullptr || whole_crc_holds(so_far, *last, named);
    part_choices& part = parts[m];
    for (std::size_t c = 0; c < part.choices.size() && budget > 0; ++c) {
      --budget;
      const block_state& state = part.choices[c].state;
      const std::uint32_t next =
          crc_through(so_far, state, layout, static_cast<int>(m) - 1);
      if (state.running_crc && *state.running_crc != next) continue;
      part.pick = c;
      if (self(self, m + 1, next, &state)) return true;
    }
    part.pick = 0;
    return false;
  };
  if (search(search, 1, 0, nullptr)) return true;
  for (part_choices& part : parts) part.pick = 0;
  return false;
}

chain_found read_other_files(set_reader& reader, const set_layout& layout,
                             const set_target& target,
                             std::optional<std::uint32_t> named,
                             set_parts& parts) {
  std::vector<part_choices> offered = gather_choices(reader, layout, parts);
  if (!search_chain(offered, layout.blocks, named)) return chain_found::no;
  // The files chosen are read again, into their places: one read for both
  // would need the block in memory, or written over the block as read.
  progress_line unshown;
  std::int64_t place = 0;
  for (std::size_t m = 1; m < parts.size(); ++m) {
    const auto m_ = static_cast<unsigned>(m);
    const std::int64_t here =
        target.at_layout_places ? layout.blocks.offset(static_cast<int>(m) - 1)
                                : place;
    place += parts[m].state.length;
    block_choice& chosen = offered[m].choices[offered[m].pick];
    if (chosen.source == nullptr) continue;
    if (target.out != nullptr) {
      block_state state = unread_block(layout, m_);
      if (reader.read(layout, *chosen.source, m_, {target.out, here}, state,
                      unshown) == block_io::write_failed)
        return chain_found::write_failed;
      chosen.state = std::move(state);
    }
    parts[m].state = std::move(chosen.state);
  }
  return whole_holds(parts, layout.blocks, named) ? chain_found::yes
                                                  : chain_found::no;
}

}  // namespace qx
