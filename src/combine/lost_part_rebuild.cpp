#include "combine/lost_part_rebuild.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "arith/crc.h"
#include "arith/erasure_code.h"
#include "files/streams.h"
#include "format/stripe_stretches.h"

namespace qx {
namespace {

// The bytes a stripe takes: as many as the budget gives each thread for
// its data stripe and the two stripes of every lost block, in whole pages,
// at most one stream buffer.
std::int64_t stripe_for(std::size_t most_lost, unsigned threads) {
  const std::int64_t buffers =
      static_cast<std::int64_t>(2 * most_lost + 1) * std::max(1u, threads);
  const std::int64_t fits = rebuild_buffer_budget / buffers / 4096 * 4096;
  return std::clamp<std::int64_t>(fits, 4096, stream_buffer_size);
}

// The CRC-32 accumulator of what one thread wrote of lost block `lost`
// (an index into its slice's repair) in a slice: one stretch of it, as
// the thread goes through the coding in order.
struct written_piece {
  std::uint32_t slice = 0;
  std::size_t lost = 0;
  std::int64_t length = 0;
  std::uint32_t acc = 0xFFFFFFFFu;
};

struct rebuilt_stretch {
  stripe_stretch span;
  std::vector<written_piece> pieces;
  rebuild_result result = rebuild_result::done;
};

class rebuild_pass {
 public:
  rebuild_pass(file& target, const block_layout& layout,
               const std::vector<slice_repair>& repairs, std::int64_t stripe,
               std::size_t most_lost, progress_line& progress)
      : target_(target),
        layout_(layout),
        repairs_(repairs),
        stripe_(stripe),
        most_lost_(most_lost),
        progress_(progress) {}

  // Rebuilds the lost slices within the stretch's span; stops early,
  // between stripes, once stop is set.
  void run(rebuilt_stretch& s, const std::atomic<bool>& stop) const {
    const auto stripe = static_cast<std::size_t>(stripe_);
    page_buffer data(stripe);
    std::vector<page_buffer> work;
    std::vector<page_buffer> out;
    work.reserve(most_lost_);
    out.reserve(most_lost_);
    for (std::size_t l = 0; l < most_lost_; ++l) {
      work.emplace_back(stripe);
      out.emplace_back(stripe);
    }
    // The decoder of the last pattern of losses met: neighbouring slices
    // mostly share one.
    std::optional<erasure_decoder> decoder;
    const slice_repair* decoded = nullptr;

    // Where each slice's pieces stand in s.pieces, once this thread has
    // met the slice.
    std::vector<std::size_t> slice_pieces(layout_.slice_count, none);

    for (std::int64_t at = s.span.begin; at < s.span.end;) {
      if (stop.load(std::memory_order_relaxed)) return;
      const std::uint32_t slice = layout_.slice_of(at);
      const slice_repair& repair = repairs_[slice];
      // Slices that lose the same blocks to the same recovery parts are
      // rebuilt together, as far as a stripe reaches.
      std::int64_t end = slice_end(slice);
      while (end < s.span.end && end - at < stripe_ &&
             same_sources(repairs_[layout_.slice_of(end)], repair))
        end = slice_end(layout_.slice_of(end));
      const std::int64_t length =
          std::min({stripe_, end - at, s.span.end - at});
      if (!repair.lost.empty()) {
        if (decoded == nullptr || !same_repair(*decoded, repair)) {
          decoder = make_decoder(repair);
          decoded = &repair;
          if (!decoder) {
            s.result = rebuild_result::read_failed;
            return;
          }
        }
        // Each lost block's bytes of a slice are one piece of this thread.
        for (std::uint32_t t = slice; t <= layout_.slice_of(at + length - 1);
             ++t)
          if (slice_pieces[t] == none) {
            slice_pieces[t] = s.pieces.size();
            for (std::size_t l = 0; l < repair.lost.size(); ++l)
              s.pieces.push_back({t, l, 0, 0xFFFFFFFFu});
          }
        s.result = rebuild_stripe(repair, *decoder, at, length, data, work, out,
                                  s.pieces, slice_pieces);
        if (s.result != rebuild_result::done) return;
      }
      progress_.advance(length * layout_.part_count);
      at += length;
    }
  }

 private:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  // Whether two slices are decoded alike: the same blocks lost, recovery
  // parts of the same numbers standing in.
  static bool same_repair(const slice_repair& a, const slice_repair& b) {
    return a.lost == b.lost &&
           std::equal(a.used.begin(), a.used.end(), b.used.begin(),
                      b.used.end(),
                      [](const recovery_file* x, const recovery_file* y) {
                        return x->number() == y->number();
                      });
  }

  // Whether two slices are read from the same files too: two spellings of
  // a recovery part, one cut short, may stand in for each other's slices.
  static bool same_sources(const slice_repair& a, const slice_repair& b) {
    return a.lost == b.lost && a.used == b.used;
  }

  std::int64_t slice_end(std::uint32_t slice) const {
    return layout_.slice_begin(slice) + layout_.coded_slice_length(slice);
  }

  std::optional<erasure_decoder> make_decoder(const slice_repair& r) const {
    std::vector<int> used;
    for (const recovery_file* f : r.used)
      used.push_back(static_cast<int>(f->number()) - 1);
    return erasure_decoder::make(layout_.part_count, r.lost, used);
  }

  // The stretch of a block that the coding's [at, at + bytes) covers in
  // the file: the rest of it is the zero padding of the coding.
  std::size_t in_file(int block, std::int64_t at, std::int64_t bytes) const {
    std::int64_t left = layout_.length(block) - at;
    return static_cast<std::size_t>(std::clamp<std::int64_t>(left, 0, bytes));
  }

  rebuild_result rebuild_stripe(
      const slice_repair& repair, const erasure_decoder& decoder,
      std::int64_t at, std::int64_t length, page_buffer& data,
      std::vector<page_buffer>& work, std::vector<page_buffer>& out,
      std::vector<written_piece>& pieces,
      const std::vector<std::size_t>& slice_pieces) const {
    const std::size_t k = repair.lost.size();
    const auto bytes = static_cast<std::size_t>(length);
    std::vector<std::uint8_t*> work_at;
    std::vector<const std::uint8_t*> work_in;
    std::vector<std::uint8_t*> out_at;
    for (std::size_t l = 0; l < k; ++l) {
      work_at.push_back(work[l].data());
      work_in.push_back(work[l].data());
      out_at.push_back(out[l].data());
    }
    for (std::size_t r = 0; r < k; ++r)
      if (read_fully(*repair.used[r]->handle, repair.used[r]->data_offset + at,
                     work_at[r], bytes) != static_cast<std::int64_t>(bytes))
        return rebuild_result::read_failed;
    for (int block = 0; block < layout_.part_count; ++block) {
      if (std::binary_search(repair.lost.begin(), repair.lost.end(), block))
        continue;
      const std::size_t there = in_file(block, at, length);
      if (read_fully(target_, layout_.offset(block) + at, data.data(), there) !=
          static_cast<std::int64_t>(there))
        return rebuild_result::read_failed;
      std::memset(data.data() + there, 0, bytes - there);
      decoder.fold_present(block, data.data(), work_at, bytes);
    }
    decoder.solve(work_in, out_at, bytes);
    for (std::size_t l = 0; l < k; ++l) {
      const std::size_t there = in_file(repair.lost[l], at, length);
      if (there == 0) continue;
      // Each slice's share of the stripe goes to its own piece.
      for (std::size_t done = 0; done < there;) {
        const std::int64_t here = at + static_cast<std::int64_t>(done);
        const std::uint32_t slice = layout_.slice_of(here);
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(
            slice_end(slice) - here, static_cast<std::int64_t>(there - done)));
        written_piece& piece = pieces[slice_pieces[slice] + l];
        piece.acc = crc32_fold(piece.acc, out_at[l] + done, n);
        piece.length += static_cast<std::int64_t>(n);
        done += n;
      }
      if (!target_.write_at(layout_.offset(repair.lost[l]) + at, out_at[l],
                            there))
        return rebuild_result::write_failed;
    }
    return rebuild_result::done;
  }

  file& target_;
  const block_layout& layout_;
  const std::vector<slice_repair>& repairs_;
  std::int64_t stripe_;
  std::size_t most_lost_;
  progress_line& progress_;
};

}  // namespace

rebuild_result rebuild_lost_slices(
    file& target, const block_layout& layout,
    const std::vector<slice_repair>& repairs, unsigned threads,
    progress_line& progress, std::vector<std::vector<std::uint32_t>>& crcs) {
  std::size_t most_lost = 0;
  for (const slice_repair& r : repairs)
    most_lost = std::max(most_lost, r.lost.size());
  const std::int64_t stripe = stripe_for(most_lost, threads);
  const rebuild_pass pass(target, layout, repairs, stripe, most_lost, progress);
  // The coding's length in every block: about the file's.
  progress.begin(progress_stage::rebuilding,
                 layout.coded_size() * layout.part_count);
  std::vector<rebuilt_stretch> stretches;
  for (const stripe_stretch& span :
       stripe_stretches(layout.coded_size(), stripe, threads))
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

  // Each lost slice's CRC-32 from its pieces, in the order of the coding:
  // the stretches are in order, and so are the pieces within each.
  crcs.assign(repairs.size(), {});
  for (std::size_t s = 0; s < repairs.size(); ++s)
    crcs[s].assign(repairs[s].lost.size(), 0);
  for (const rebuilt_stretch& s : stretches)
    for (const written_piece& p : s.pieces)
      crcs[p.slice][p.lost] = crc32_combine(
          crcs[p.slice][p.lost], ~p.acc, static_cast<std::uint64_t>(p.length));
  return rebuild_result::done;
}

}  // namespace qx
