#include "combine/lost_part_rebuild.h"

#include <algorithm>
#include <cstring>

#include "files/streams.h"
#include "format/crc.h"
#include "format/erasure_code.h"
#include "format/stripe_stretches.h"

namespace qx {
namespace {

// The rebuild works a stripe at a time: the same stretch of every used
// recovery part and every present block is read and folded, and the same
// stretch of every lost block solved and written.
constexpr std::int64_t rebuild_stripe = stream_buffer_size;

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

// The stretch of a block that the coding's [at, at + bytes) covers in the
// file: the rest of it is the zero padding of the coding.
std::size_t in_file(const block_layout& layout, int block, std::int64_t at,
                    std::int64_t bytes) {
  std::int64_t left = layout.length(block) - at;
  return static_cast<std::size_t>(std::clamp<std::int64_t>(left, 0, bytes));
}

// What one thread rebuilds: its stretch of the coding, the CRC-32
// accumulators of the lost blocks' bytes in it, and how it ended.
struct rebuilt_stretch {
  stripe_stretch span;
  std::vector<std::uint32_t> accs;
  rebuild_result result = rebuild_result::done;
};

class rebuild_pass {
 public:
  rebuild_pass(file& target, const block_layout& layout,
               const std::vector<int>& lost,
               std::span<recovery_file* const> used,
               const erasure_decoder& decoder)
      : target_(target),
        layout_(layout),
        lost_(lost),
        used_(used),
        decoder_(decoder) {
    for (int block = 0; block < layout.part_count; ++block)
      if (std::find(lost.begin(), lost.end(), block) == lost.end())
        present_.push_back(block);
  }

  // Rebuilds the lost blocks within the stretch's span; stops early,
  // between stripes, once stop is set.
  void run(rebuilt_stretch& s, const std::atomic<bool>& stop) const {
    const std::size_t k = lost_.size();
    const auto stripe = static_cast<std::size_t>(
        std::min(rebuild_stripe, s.span.end - s.span.begin));
    page_buffer data(stripe);
    std::vector<page_buffer> work;
    std::vector<page_buffer> out;
    work.reserve(k);
    out.reserve(k);
    std::vector<std::uint8_t*> work_at;
    std::vector<const std::uint8_t*> work_in;
    std::vector<std::uint8_t*> out_at;
    for (std::size_t l = 0; l < k; ++l) {
      work.emplace_back(stripe);
      out.emplace_back(stripe);
      work_at.push_back(work.back().data());
      work_in.push_back(work.back().data());
      out_at.push_back(out.back().data());
    }
    s.accs.assign(k, 0xFFFFFFFFu);

    for (std::int64_t at = s.span.begin; at < s.span.end;
         at += rebuild_stripe) {
      if (stop.load(std::memory_order_relaxed)) return;
      const std::int64_t length =
          std::min<std::int64_t>(rebuild_stripe, s.span.end - at);
      const auto bytes = static_cast<std::size_t>(length);
      for (std::size_t r = 0; r < k; ++r)
        if (!read_exactly(*used_[r]->handle, used_[r]->data_offset + at,
                          work_at[r], bytes)) {
          s.result = rebuild_result::read_failed;
          return;
        }
      for (int block : present_) {
        std::size_t there = in_file(layout_, block, at, length);
        if (!read_exactly(target_, layout_.offset(block) + at, data.data(),
                          there)) {
          s.result = rebuild_result::read_failed;
          return;
        }
        std::memset(data.data() + there, 0, bytes - there);
        decoder_.fold_present(block, data.data(), work_at, bytes);
      }
      decoder_.solve(work_in, out_at, bytes);
      for (std::size_t l = 0; l < k; ++l) {
        std::size_t there = in_file(layout_, lost_[l], at, length);
        if (there == 0) continue;
        s.accs[l] = crc32_fold(s.accs[l], out_at[l], there);
        if (!target_.write_at(layout_.offset(lost_[l]) + at, out_at[l],
                              there)) {
          s.result = rebuild_result::write_failed;
          return;
        }
      }
    }
  }

  // The finished CRC-32 of lost block l, from the stretches in order.
  std::uint32_t crc_of(const std::vector<rebuilt_stretch>& stretches,
                       std::size_t l) const {
    std::uint32_t crc = 0;
    for (const rebuilt_stretch& s : stretches)
      crc = crc32_combine(
          crc, ~s.accs[l],
          in_file(layout_, lost_[l], s.span.begin, s.span.end - s.span.begin));
    return crc;
  }

 private:
  file& target_;
  const block_layout& layout_;
  const std::vector<int>& lost_;
  std::span<recovery_file* const> used_;
  const erasure_decoder& decoder_;
  std::vector<int> present_;
};

}  // namespace

rebuild_result rebuild_lost_blocks(file& target, const block_layout& layout,
                                   const std::vector<int>& lost,
                                   std::span<recovery_file* const> used,
                                   unsigned threads,
                                   std::vector<std::uint32_t>& crcs) {
  std::vector<int> used_blocks;
  for (const recovery_file* r : used)
    used_blocks.push_back(static_cast<int>(r->number) - 1);
  std::optional<erasure_decoder> decoder =
      erasure_decoder::make(layout.part_count, lost, used_blocks);
  if (!decoder) return rebuild_result::read_failed;

  const rebuild_pass pass(target, layout, lost, used, *decoder);
  std::vector<rebuilt_stretch> stretches;
  for (const stripe_stretch& span : stripe_stretches(
           recovery_data_size(layout.split_size), rebuild_stripe, threads))
    stretches.push_back({span, {}, rebuild_result::done});
  run_stretches(stretches.size(),
                [&](std::size_t t, const std::atomic<bool>& stop) {
                  pass.run(stretches[t], stop);
                  return stretches[t].result == rebuild_result::done;
                });
  // The failure of the first stretch that met one, as one thread going
  // through them in order would have met it first.
  for (const rebuilt_stretch& s : stretches)
    if (s.result != rebuild_result::done) return s.result;

  crcs.clear();
  for (std::size_t l = 0; l < lost.size(); ++l)
    crcs.push_back(pass.crc_of(stretches, l));
  return rebuild_result::done;
}

}  // namespace qx
