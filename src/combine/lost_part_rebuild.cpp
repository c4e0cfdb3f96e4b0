#include "combine/lost_part_rebuild.h"

#include <algorithm>
#include <cstring>

#include "files/streams.h"
#include "format/crc.h"
#include "format/erasure_code.h"

namespace qx {
namespace {

// Reads n bytes at offset, all of them; false when the file ends before.
bool read_exactly(file& f, std::int64_t offset, std::uint8_t* out,
                  std::size_t n) {
  while (n > 0) {
    std::int64_t got = f.read_at(offset, out, n);
    if (got <= 0) return false;
    offset += got;
    out += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// The stretch of a block that a stripe at `at` of `bytes` bytes covers in
// the file: the rest of the stripe is the zero padding of the coding.
std::size_t in_file(const block_layout& layout, int block, std::int64_t at,
                    std::size_t bytes) {
  std::int64_t left = layout.length(block) - at;
  return static_cast<std::size_t>(
      std::clamp<std::int64_t>(left, 0, static_cast<std::int64_t>(bytes)));
}

}  // namespace

rebuild_result rebuild_lost_blocks(file& target, const block_layout& layout,
                                   const std::vector<int>& lost,
                                   std::span<recovery_file* const> used,
                                   std::vector<std::uint32_t>& crcs) {
  std::vector<int> used_blocks;
  for (const recovery_file* r : used)
    used_blocks.push_back(static_cast<int>(r->number) - 1);
  std::optional<erasure_decoder> decoder =
      erasure_decoder::make(layout.part_count, lost, used_blocks);
  if (!decoder) return rebuild_result::read_failed;

  const std::size_t k = lost.size();
  const std::int64_t coded = recovery_data_size(layout.split_size);
  page_buffer data(stream_buffer_size);
  std::vector<page_buffer> work;
  std::vector<page_buffer> out;
  std::vector<std::uint8_t*> work_at;
  std::vector<const std::uint8_t*> work_in;
  std::vector<std::uint8_t*> out_at;
  for (std::size_t l = 0; l < k; ++l) {
    work.emplace_back(stream_buffer_size);
    out.emplace_back(stream_buffer_size);
  }
  for (std::size_t l = 0; l < k; ++l) {
    work_at.push_back(work[l].data());
    work_in.push_back(work[l].data());
    out_at.push_back(out[l].data());
  }
  std::vector<std::uint32_t> accs(k, 0xFFFFFFFFu);

  for (std::int64_t at = 0; at < coded; at += stream_buffer_size) {
    const auto bytes = static_cast<std::size_t>(
        std::min<std::int64_t>(coded - at, stream_buffer_size));
    for (std::size_t r = 0; r < k; ++r)
      if (!read_exactly(*used[r]->handle, used[r]->data_offset + at, work_at[r],
                        bytes))
        return rebuild_result::read_failed;
    for (int block = 0; block < layout.part_count; ++block) {
      if (std::find(lost.begin(), lost.end(), block) != lost.end()) continue;
      std::size_t there = in_file(layout, block, at, bytes);
      if (!read_exactly(target, layout.offset(block) + at, data.data(), there))
        return rebuild_result::read_failed;
      std::memset(data.data() + there, 0, bytes - there);
      decoder->fold_present(block, data.data(), work_at, bytes);
    }
    decoder->solve(work_in, out_at, bytes);
    for (std::size_t l = 0; l < k; ++l) {
      std::size_t there = in_file(layout, lost[l], at, bytes);
      if (there == 0) continue;
      accs[l] = crc32_fold(accs[l], out_at[l], there);
      if (!target.write_at(layout.offset(lost[l]) + at, out_at[l], there))
        return rebuild_result::write_failed;
    }
  }
  crcs.clear();
  for (std::uint32_t acc : accs) crcs.push_back(~acc);
  return rebuild_result::done;
}

}  // namespace qx
