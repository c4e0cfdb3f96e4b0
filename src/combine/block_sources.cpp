/*
 * Matches the surveyed files to the parts of the chosen set, and finds where in each file the data
 * begins. assign_blocks takes a readable file by the part number in its header and a damaged one
 * by its slot, then sorts each part's files by kind; source_of looks the other way, from a file to
 * its part. The sources point at the survey's own parts, so the survey must outlive them.
 */
#include "combine/block_sources.h"

#include <algorithm>

#include "format/part_file.h"

namespace qx {
namespace {

// The bytes in front of the data of every part of the set: the header of
// one that was read, or the one that the recovery parts' values give, the
// number line the same in all.
std::int64_t header_length(const set_survey& survey, const set_reference& set,
                           const std::vector<recovery_file*>& set_recovery) {
  for (const auto& p : survey.parts)
    if (p->accepted() && p->new_style() && describes_a_set(p->header) &&
        key_of(p->header) == set.key)
      return p->data_offset;
  part_header h{1,
                set.key.part_count,
                set.key.split_size,
                set.key.total_length,
                set.key.file_name,
                set.key.timestamp_text};
  // The result is a length in bytes, so the name and time text of the first recovery part, where
  // there is one, replace the key's before the header is measured.
  if (!set_recovery.empty()) {
    h.file_name = set_recovery.front()->header.file_name;
    h.timestamp_text = set_recovery.front()->header.timestamp_text;
  }
  return static_cast<std::int64_t>(part_header_bytes(h).size());
}

}  // namespace

bool cut_in_header(const examined_part& p, const set_survey& survey,
                   const set_reference& set,
                   const std::vector<recovery_file*>& set_recovery) {
  // A file exactly as long as the header counts as cut too, since it holds no byte of data.
  return p.slot == 1 && !set_recovery.empty() &&
         p.size <= header_length(survey, set, set_recovery);
}

set_parts assign_blocks(const set_survey& survey, const set_reference& set,
                        const std::vector<recovery_file*>& set_recovery) {
  const unsigned count = set.part_count;
  // Entry k is part k, so entry 0 stays without sources.
  set_parts parts(count + 1);
  const auto old_count = static_cast<int>(count);
  for (const auto& owned : survey.parts) {
    examined_part& p = *owned;
    if (p.accepted() && p.new_style() && !set.old_style &&
        describes_a_set(p.header) && key_of(p.header) == set.key &&
        p.header.part_number >= 1 && p.header.part_number <= count) {
      // The header's number wins over the file's name: a file in slot 3 whose header says part 2
      // becomes a misnamed source of part 2.
      const unsigned block = p.header.part_number;
      parts[block].sources.push_back(
          {&p, p.data_offset,
           block == p.slot ? source_kind::named : source_kind::misnamed});
    } else if (p.accepted() && !p.new_style() && set_recovery.empty() &&
               p.old.part_count == old_count && p.old.part_number >= 1 &&
               p.old.part_number <= old_count) {
      const auto block = static_cast<unsigned>(p.old.part_number);
      // The data of part 1 runs from behind its name's NUL, of any other
      // part from behind the bytes its length byte counts.
      const std::int64_t offset = block == 1 ? p.old_name_end : p.data_offset;
      if (offset < 0 || (block == 1 && !p.old_name)) continue;
      parts[block].sources.push_back(
          {&p, offset,
           block == p.slot ? source_kind::named : source_kind::misnamed});
    } else if (p.reading == part_reading::damaged_header && !set.old_style &&
               p.slot <= count &&
               !cut_in_header(p, survey, set, set_recovery)) {
      // No part number could be read, so the slot stands in for it, and the data is taken to begin
      // where a header of this set would end.
      parts[p.slot].sources.push_back({&p,
                                       header_length(survey, set, set_recovery),
                                       source_kind::damaged_header});
    }
  }
  for (set_part& part : parts)
    std::stable_sort(part.sources.begin(), part.sources.end(),
                     [](const block_source& a, const block_source& c) {
                       // This relies on source_kind listing better kinds first; files of equal
                       // kind keep the survey's order.
                       return a.kind < c.kind;
                     });
  return parts;
}

// The source returned points into parts, and holds only while the source lists there are
// unchanged.
file_source source_of(const set_parts& parts, const examined_part* file) {
  for (unsigned m = 0; m < parts.size(); ++m)
    for (const block_source& s : parts[m].sources)
      if (s.file == file) return {&s, m};
  return {};
}

}  // namespace qx
