#pragma once

#include <algorithm>
#include <cstdint>

namespace qx {

/// Where the data blocks of a set stand in the file rebuilt from it, and
/// how the recovery code cuts them into slices: block i (part i + 1) at
/// i * split_size, all split_size bytes long but the last; slice s of
/// every block and of the recovery data starts at s * slice_size. Without
/// a slice table a slice is the whole block.
struct block_layout {
  int part_count = 0;
  std::int32_t split_size = 0;
  std::int32_t total_length = 0;
  std::int64_t slice_size = 0;  // the recovery data's size: one slice
  std::uint32_t slice_count = 1;

  std::int64_t offset(int block) const {
    return static_cast<std::int64_t>(block) * split_size;
  }
  std::int64_t length(int block) const {
    return block + 1 < part_count ? split_size : total_length - offset(block);
  }
  /// The bytes of the coding: the split size rounded up to an even count.
  std::int64_t coded_size() const {
    return (std::int64_t{split_size} + 1) / 2 * 2;
  }
  std::int64_t slice_begin(std::uint32_t s) const {
    return static_cast<std::int64_t>(s) * slice_size;
  }
  /// The coded bytes of slice s, the recovery data's.
  std::int64_t coded_slice_length(std::uint32_t s) const {
    return std::clamp<std::int64_t>(coded_size() - slice_begin(s), 0,
                                    slice_size);
  }
  /// The real bytes of slice s of a block: none past the block's end.
  std::int64_t slice_length(int block, std::uint32_t s) const {
    return std::clamp<std::int64_t>(length(block) - slice_begin(s), 0,
                                    slice_size);
  }
  /// The slice that holds coded byte at.
  std::uint32_t slice_of(std::int64_t at) const {
    return static_cast<std::uint32_t>(at / slice_size);
  }
};

/// The layout of a set with one slice to a block.
inline block_layout whole_block_layout(int part_count, std::int32_t split_size,
                                       std::int32_t total_length) {
  block_layout l{part_count, split_size, total_length, 0, 1};
  l.slice_size = std::max<std::int64_t>(l.coded_size(), 1);
  return l;
}

}  // namespace qx
