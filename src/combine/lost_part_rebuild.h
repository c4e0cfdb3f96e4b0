#pragma once

#include <cstdint>
#include <vector>

#include "combine/block_layout.h"
#include "combine/recovery_set.h"
#include "common/progress_line.h"
#include "files/file_system.h"

namespace qx {

/// What one slice of the coding needs: the data blocks lost in it (from 0,
/// ascending), and as many recovery parts, each sound in that slice.
struct slice_repair {
  std::vector<int> lost;
  std::vector<recovery_file*> used;
};

enum class rebuild_result { done, read_failed, write_failed };

/// The memory the rebuild's stripes may take in all, its threads together.
inline constexpr std::int64_t rebuild_buffer_budget = std::int64_t{12} << 20;

/// Writes the lost slices of the data blocks into target, whose other
/// slices stand at their places already, slice by slice from the recovery
/// parts repairs names, with up to `threads` threads, each over its own
/// stretch of the coding: target and the recovery parts are read and
/// written by offset from several threads at once. crcs[s][l] gets the
/// finished CRC-32 of the real bytes of block repairs[s].lost[l] in slice s.
/// Each stripe counts, on progress, the bytes of every block it spans.
rebuild_result rebuild_lost_slices(
    file& target, const block_layout& layout,
    const std::vector<slice_repair>& repairs, unsigned threads,
    progress_line& progress, std::vector<std::vector<std::uint32_t>>& crcs);

}  // namespace qx
