#include "combine/chain_search.h"

#include "combine/block_chain.h"

namespace qx {
namespace {

// What checking the other files of a block left at its place in the file
// being rebuilt.
struct checked_part {
  part_choices offered;
  std::int64_t place = 0;
  bool overwritten = false;  // a file other than the block as read came there
  std::optional<std::size_t> in_place;  // the choice whose bytes stand there
};

// The choices of file for each block: the block as read, then every other
// file of it that is sound by its own CRCs and differs from it in its data
// or in the CRC-32 of the file so far that it carries. Each file checked
// is read into the block's place.
bool gather_choices(set_reader& reader, const set_layout& layout,
                    const set_target& target, const set_parts& parts,
                    std::vector<checked_part>& checked) {
  progress_line unshown;
  std::int64_t place = 0;
  for (std::size_t m = 1; m < parts.size(); ++m) {
    const int block = static_cast<int>(m) - 1;
    const block_state& as_read = parts[m].state;
    checked_part& c = checked[m];
    c.place = target.at_layout_places ? layout.blocks.offset(block) : place;
    place += as_read.length;
    c.offered.choices.push_back({nullptr, as_read});
    if (parts[m].sources.size() < 2) continue;
    const std::uint32_t read_crc = block_crc(as_read, layout.blocks, block);
    for (const block_source& src : parts[m].sources) {
      block_state state = unread_block(layout, static_cast<unsigned>(m));
      if (reader.read(layout, src, static_cast<unsigned>(m),
                      {target.out, c.place}, state,
                      unshown) == block_io::write_failed)
        return false;
      c.overwritten = target.out != nullptr;
      c.in_place.reset();
      const bool same = block_crc(state, layout.blocks, block) == read_crc &&
                        state.running_crc == as_read.running_crc;
      if (state.whole_intact && state.complete() &&
          state.length == as_read.length && !same) {
        c.in_place = c.offered.choices.size();
        c.offered.choices.push_back({&src, std::move(state)});
      }
    }
  }
  return true;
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
  std::vector<checked_part> checked(parts.size());
  if (!gather_choices(reader, layout, target, parts, checked))
    return chain_found::write_failed;
  std::vector<part_choices> offered(parts.size());
  for (std::size_t m = 1; m < parts.size(); ++m)
    offered[m] = std::move(checked[m].offered);
  const bool found = search_chain(offered, layout.blocks, named);
  progress_line unshown;
  for (std::size_t m = 1; m < parts.size(); ++m) {
    const checked_part& c = checked[m];
    const auto m_ = static_cast<unsigned>(m);
    const std::size_t pick = offered[m].pick;
    const block_target here{target.out, c.place};
    block_io io = block_io::done;
    if (c.overwritten && c.in_place == pick) {
      // The file chosen was the last one checked: it stands in place.
    } else if (pick == 0) {
      // The block as read is put back where another file came over it.
      set_part again{parts[m].sources, block_state{}};
      if (c.overwritten && reader.read_part(layout, m_, again, here, unshown) ==
                               block_io::write_failed)
        return chain_found::write_failed;
      continue;
    } else if (target.out != nullptr) {
      block_state state = unread_block(layout, m_);
      io = reader.read(layout, *offered[m].choices[pick].source, m_, here,
                       state, unshown);
      offered[m].choices[pick].state = std::move(state);
    }
    if (io == block_io::write_failed) return chain_found::write_failed;
    parts[m].state = std::move(offered[m].choices[pick].state);
  }
  if (!found) return chain_found::no;
  return whole_holds(parts, layout.blocks, named) ? chain_found::yes
                                                  : chain_found::no;
}

}  // namespace qx
