#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "combine/recovery_set.h"
#include "files/file_system.h"

namespace qx {

/// Where the data blocks of a set stand in the file rebuilt from it: block
/// i (part i + 1) at i * split_size, all split_size bytes long but the
/// last.
struct block_layout {
  int part_count = 0;
  std::int32_t split_size = 0;
  std::int32_t total_length = 0;

  std::int64_t offset(int block) const {
    return static_cast<std::int64_t>(block) * split_size;
  }
  std::int64_t length(int block) const {
    return block + 1 < part_count ? split_size : total_length - offset(block);
  }
};

enum class rebuild_result { done, read_failed, write_failed };

/// Writes the lost data blocks into target, whose other blocks stand at
/// their places already, from as many recovery parts (used, one for each
/// lost block), stripe by stripe, with up to `threads` threads, each over
/// its own stretch of whole stripes: target and the recovery parts are
/// read and written by offset from several threads at once. crcs gets the
/// finished CRC-32 of each block written, in the order of lost.
rebuild_result rebuild_lost_blocks(file& target, const block_layout& layout,
                                   const std::vector<int>& lost,
                                   std::span<recovery_file* const> used,
                                   unsigned threads,
                                   std::vector<std::uint32_t>& crcs);

}  // namespace qx
