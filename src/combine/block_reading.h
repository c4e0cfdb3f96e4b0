#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "combine/block_layout.h"
#include "combine/examined_part.h"
#include "common/progress_line.h"
#include "files/file_system.h"
#include "files/streams.h"

namespace qx {

/// What the files of one block (one part of the set) gave: which of its
/// slices stand sound in the rebuilt file, and what its files said.
struct block_state {
  std::vector<bool> slice_intact;
  std::vector<std::uint32_t> slice_crc;  // finished CRC-32, sound slices
  std::int64_t length = 0;               // the bytes put in place
  bool whole_intact = false;  // a file's own CRC held over all its data
  bool damaged = false;       // a file of it failed its own CRC
  bool read_failed = false;   // a file of it could not be read
  bool new_style = true;      // the style of the file read whole
  /// The CRC-32 of the file so far that a new-style part read whole
  /// carries in its trailer, which its part CRC covers.
  std::optional<std::uint32_t> running_crc;
  /// The DOS packed date and time behind an old-style part's name, which
  /// only the last part of a set carries.
  std::uint32_t old_time = 0;

  explicit block_state(std::uint32_t slices = 1)
      : slice_intact(slices, false), slice_crc(slices, 0) {}
  bool complete() const {
    return std::all_of(slice_intact.begin(), slice_intact.end(),
                       [](bool b) { return b; });
  }
};

/// Where a block's data goes: into out at place, or, without out, nowhere
/// (its files are only checked).
struct block_target {
  file* out = nullptr;
  std::int64_t place = 0;
};

enum class block_io { done, write_failed };

/// Reads the data of new-style part c, from data_offset on, as block
/// `block` of the set into its target, folding each slice's CRC-32 on the
/// way. Only slices not yet sound are read into place; with the slice
/// CRCs of the set's table (table, one for each slice) a slice is sound
/// when its CRC is the table's, without one when the part's own CRC holds.
/// The part's own CRC is checked when it was read whole. Each buffer read
/// is counted on progress.
block_io read_new_block(examined_part& c, std::int64_t data_offset, int block,
                        const block_layout& layout,
                        std::span<const std::uint32_t> table,
                        const block_target& target, page_buffer& buffer,
                        block_state& state, progress_line& progress);

/// Reads the data of old-style part c, from data_offset to its end, into
/// its target, checking it by its CRC-16, and the date and time behind
/// its name; each buffer read is counted on progress.
block_io read_old_block(examined_part& c, std::int64_t data_offset,
                        const block_target& target, page_buffer& buffer,
                        block_state& state, progress_line& progress);

/// The finished CRC-32 of a block's sound data, from its slices'.
std::uint32_t block_crc(const block_state& state, const block_layout& layout,
                        int block);

}  // namespace qx
