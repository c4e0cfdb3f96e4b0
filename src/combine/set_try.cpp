/*
 * Carries one candidate set through a rebuilding try. Taking up a set or a recovery group settles
 * the reference, the recovery parts and the layout cut from them, and reading then fills the state
 * of each part from that layout. Whether recovery parts are there decides where blocks go, whether
 * a whole-file CRC counts and whether a stranger stops the reading. The parts must be filled in
 * between, since reading indexes them from 1 to the part count but never creates them. Reset
 * clears the findings but keeps the set taken up.
 */
#include "combine/set_try.h"

#include "combine/block_chain.h"

namespace qx {
namespace {

// A later part whose magic line is wrong, where no other file holds the
// part.
const examined_part* stranger_in(const set_survey& survey,
                                 const set_parts& parts, unsigned m) {
  // Part 1 is never reported, nor is a part that has a source to read from.
  if (m == 1 || !parts[m].sources.empty()) return nullptr;
  // The first match in survey order wins, and the pointer stays the survey's, so it must not
  // outlive it.
  for (const auto& p : survey.parts)
    if (p->slot == m && p->reading == part_reading::wrong_magic_line)
      return p.get();
  return nullptr;
}

}  // namespace

std::optional<std::uint32_t> set_try::named_whole_crc() const {
  // The CRC in the reference counts only while recovery parts back it. Without them the caller
  // gets no value, whatever the field holds.
  if (recovery.empty()) return std::nullopt;
  return reference.whole_file_crc;
}

bool set_try::can_rebuild() const {
  return could_rebuild(parts, recovery, layout.blocks, layout.table != nullptr,
                       part_count());
}

void set_try::take_up_set(set_survey& survey, const set_reference& set) {
  // The reference goes first: the recovery lookup, the key comparison and the layout below all
  // read it.
  reference = set;
  recovery = recovery_of(survey, reference);
  // The qx:: is needed because the member of the same name hides the function. An old-style set
  // gets false without the survey being asked.
  named_by_others =
      !reference.old_style && qx::named_by_others(survey, reference.key);
  layout = layout_for(reference, recovery);
}

void set_try::take_up_group(const std::vector<recovery_file*>& group) {
  // The group must not be empty, as its front supplies the CRC. The rest of the reference stays as
  // it was, and the layout comes last because it is cut from both.
  recovery = group;
  reference.whole_file_crc = group.front()->header.whole_file_crc;
  layout = layout_for(reference, recovery);
}

blocks_read set_try::read_blocks(rebuilt_file& file, const set_survey& survey,
                                 progress_line& progress) {
  // Each state starts anew with the slice count of the current layout, so the layout must be
  // settled before this call.
  for (set_part& part : parts)
    part.state = block_state(layout.blocks.slice_count);
  const set_target to = target(file.out());
  // The running offset for a set without recovery parts: after blocks of 5000 and 3000 bytes the
  // third part goes to 8000. With recovery parts the layout gives the offset instead, counting
  // parts from 0, so part 3 asks for offset(2).
  std::int64_t place = 0;
  progress.begin(progress_stage::checking, bytes_to_read(layout, parts));
  for (unsigned m = 1; m <= part_count(); ++m) {
    // The io value is still done here, so a caller has to look at the stranger too before taking
    // the reading as complete.
    if (recovery.empty())
      if (const examined_part* stranger = stranger_in(survey, parts, m))
        return {block_io::done, stranger};
    const block_target here{to.out,
                            to.at_layout_places
                                ? layout.blocks.offset(static_cast<int>(m) - 1)
                                : place};
    // Only a refused write ends the loop. After any other result the next part is still read, and
    // the state tells what was found.
    if (reader.read_part(layout, m, parts[m], here, progress) ==
        block_io::write_failed)
      return {block_io::write_failed, nullptr};
    // Taken after read_part, since the state was blank before it and the length is what moves the
    // next block.
    const block_state& state = parts[m].state;
    place += state.length;
    if (file.writing()) file.start_write_back(here.place + state.length);
    // Otherwise dos_time keeps its value, which is why reset() sets it back to 0.
    if (m == part_count() && !state.new_style && all_whole(parts, m))
      dos_time = state.old_time;
  }
  return {};
}

// Summed in 64 bits over parts 1 to part_count(), while the layout counts the same parts from 0.
std::int64_t set_try::blocks_length() const {
  std::int64_t length = 0;
  for (unsigned m = 1; m <= part_count(); ++m)
    length +=
        block_length(parts[m].state, layout.blocks, static_cast<int>(m) - 1);
  return length;
}

set_outcome set_try::outcome(const set_survey& survey, bool keep,
                             bool rebuilt) const {
  // The values go by position, and keep, named_by_others and rebuilt are neighbouring bools:
  // swapping two of them would still compile.
  return {survey,        reference,       recovery,   parts,
          layout.blocks, reader.used(),   tally.used, tally.suspects,
          keep,          named_by_others, rebuilt,    tally.whole_crc};
}

void set_try::reset() {
  // With the parts gone, they have to be filled again before the next can_rebuild() or
  // read_blocks().
  parts.clear();
  reader.forget_used();
  tally = {};
  dos_time = 0;
}

}  // namespace qx
