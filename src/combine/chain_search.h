#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "combine/block_layout.h"
#include "combine/block_reading.h"
#include "combine/set_part.h"
#include "combine/set_reader.h"

namespace qx {

// A part that several files hold, each sound by its own CRCs, may have
// been read from another version's with the same header (an edit within
// it, the same name, size and time; the last part of one with the same
// data there but its own whole-file CRC): the choices of file are
// searched, part by part, for a chain in which every part carries the
// CRC-32 of the file up to its end, and the whole-file CRC holds.

/// What one file of a block would give in its place.
struct block_choice {
  const block_source* source = nullptr;  // none: the block as it was read
  block_state state;
};

/// The choices for one part's block: the block as read first, and the one
/// the search picked.
struct part_choices {
  std::vector<block_choice> choices;
  std::size_t pick = 0;
};

/// Searches the choices of the parts (entry k part k, 1 to the count) for
/// a chain, within a few thousand steps against a hostile folder, and
/// leaves the picks of the one found, else every pick at the block as read;
/// named is the whole-file CRC that recovery parts of the set name, if any.
/// Whether one was found.
bool search_chain(std::vector<part_choices>& parts, const block_layout& layout,
                  std::optional<std::uint32_t> named);

enum class chain_found { yes, no, write_failed };

/// Reads every other file of each part that several files hold, and where
/// the choices make a chain, puts the files chosen in place, in the parts
/// and in target; else leaves the parts and target as they were read.
chain_found read_other_files(set_reader& reader, const set_layout& layout,
                             const set_target& target,
                             std::optional<std::uint32_t> named,
                             set_parts& parts);

}  // namespace qx
