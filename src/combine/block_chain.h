#pragma once

#include <cstdint>
#include <optional>

#include "combine/block_layout.h"
#include "combine/block_reading.h"
#include "combine/set_part.h"

namespace qx {

// The CRC-32 of the file up to the end of each block, folded from the
// blocks' own: what every new-style part carries of the file so far, and
// at the last part the whole file's.

/// The bytes block `block` stands for in the file: a new-style block the
/// layout's length, an old-style one what its part held.
std::int64_t block_length(const block_state& state, const block_layout& layout,
                          int block);

/// The CRC-32 of the file up to the end of block `block`, from before, that
/// of the file up to its start.
std::uint32_t crc_through(std::uint32_t before, const block_state& state,
                          const block_layout& layout, int block);

/// The CRC-32 of the whole file, from its blocks'.
std::uint32_t whole_crc(const set_parts& parts, const block_layout& layout);

/// Whether every part up to upto was read whole and sound: by its own CRC,
/// and where the set's table speaks, in every slice by the table too (a
/// part of a version with the same header holds its own CRCs).
bool all_whole(const set_parts& parts, unsigned upto);

/// Whether whole, the CRC-32 of the file that the blocks make, is the
/// set's: the one the last part carries, as it always was, or where
/// recovery parts of the set speak, the one they name (named): the last
/// part may be another version's with the same data, whose trailer names
/// that version's CRC.
bool whole_crc_holds(std::uint32_t whole, const block_state& last,
                     std::optional<std::uint32_t> named);

/// whole_crc_holds for the file the parts' blocks make.
bool whole_holds(const set_parts& parts, const block_layout& layout,
                 std::optional<std::uint32_t> named);

/// Whether the CRC-32 of the file so far that every part carries is that
/// of the blocks up to its end: a chain no part of another version fits.
bool chain_holds(const set_parts& parts, const block_layout& layout);

/// Whether every part may be whole by its own CRC, whatever the table of
/// the recovery parts said of its slices: read whole with its own CRC
/// holding, or held by a file not yet read whole (whose slices others
/// gave) that is not known to fail its own CRC.
bool whole_by_own_crcs(const set_parts& parts);

}  // namespace qx
