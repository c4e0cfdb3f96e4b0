#include "split/recovery_pass.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "arith/crc.h"
#include "arith/crc32_joiner.h"
#include "arith/erasure_code.h"
#include "arith/gf16_kernel.h"
#include "arith/gf16_multiplier.h"
#include "files/streams.h"
#include "format/recovery_part.h"
#include "format/stripe_stretches.h"

namespace qx {
namespace {

struct recovery_failure {
  ending end;
  std::string arg;
};

// What one thread finds over its stretch [begin, end) of the recovery data:
// the CRC-32 accumulators of the slices it reaches into, of every data
// block's bytes and of every written recovery part's data, and the CRC-16
// of each wrapped part's data. A stretch's first and last slice may be
// shared with the stretches beside it.
struct stretch_sums {
  std::int64_t begin = 0;
  std::int64_t end = 0;
  std::uint32_t first_slice = 0;
  std::uint32_t slices = 0;
  std::vector<std::uint32_t> data_acc;  // block i's at i * slices + s
  std::vector<std::uint32_t> own_acc;   // output k's at k * slices + s
  std::vector<std::uint16_t> recovery_crc16;
  std::optional<recovery_failure> failure;
};

class recovery_pass {
 public:
  recovery_pass(const planned_split& split,
                const std::vector<recovery_output>& outputs,
                std::int64_t stripe, progress_line& progress)
      : reading_(split.reading),
        plan_(split.source.plan),
        outputs_(outputs),
        layout_(slice_layout_for(plan_.split_size,
                                 static_cast<std::uint32_t>(plan_.part_count))),
        stripe_(stripe),
        wrapped_(plan_.has(OPT_BIN)),
        progress_(progress),
        factors_(data_blocks() * outputs.size()) {
    // Only the recovery blocks written are made; the coefficients are made
    // ready once for every stripe.
    for (unsigned i = 0; i < data_blocks(); ++i)
      for (std::size_t k = 0; k < outputs.size(); ++k)
        factors_[i * outputs.size() + k] = gf16_multiplier(recovery_coefficient(
            static_cast<int>(outputs[k].number - 1), static_cast<int>(i)));
  }

  unsigned data_blocks() const {
    return static_cast<unsigned>(plan_.part_count);
  }
  const slice_layout& layout() const { return layout_; }

  /// The real bytes of data block i (from 0): the last one is shorter.
  std::int64_t block_length(unsigned i) const {
    return part_data_size(plan_, i + 1);
  }

  /// Sets out the slices that the stretch [begin, end) reaches into.
  void prepare(stretch_sums& sums) const {
    const std::int64_t slice = layout_.slice_size;
    sums.first_slice = static_cast<std::uint32_t>(sums.begin / slice);
    sums.slices = static_cast<std::uint32_t>(
        std::max<std::int64_t>(sums.end - 1, sums.begin) / slice + 1 -
        sums.first_slice);
    sums.data_acc.assign(std::size_t{data_blocks()} * sums.slices, 0xFFFFFFFFu);
    sums.own_acc.assign(outputs_.size() * sums.slices, 0xFFFFFFFFu);
    sums.recovery_crc16.assign(outputs_.size(), 0);
  }

  /// Makes the recovery data of sums' stretch and writes it into every
  /// output; stops early, between stripes, once stop is set.
  void run_stretch(stretch_sums& sums, const std::atomic<bool>& stop) {
    const std::int64_t stripe_length = std::min(stripe_, sums.end - sums.begin);
    const auto stripe = static_cast<std::size_t>(stripe_length);
    page_buffer data(stripe);
    std::vector<page_buffer> recovery;
    std::vector<std::uint8_t*> stripes;
    recovery.reserve(outputs_.size());
    for (std::size_t k = 0; k < outputs_.size(); ++k) {
      recovery.emplace_back(stripe);
      stripes.push_back(recovery.back().data());
    }
    const std::span<const gf16_multiplier> factors(factors_);

    for (std::int64_t at = sums.begin; at < sums.end; at += stripe_) {
      if (stop.load(std::memory_order_relaxed)) return;
      const std::int64_t length = std::min(stripe_length, sums.end - at);
      const auto bytes = static_cast<std::size_t>(length);
      for (std::uint8_t* p : stripes) std::memset(p, 0, bytes);
      std::int64_t read = 0;  // of the source, in this stripe
      for (unsigned i = 0; i < data_blocks(); ++i) {
        const auto real = static_cast<std::size_t>(
            std::clamp<std::int64_t>(block_length(i) - at, 0, length));
        read += static_cast<std::int64_t>(real);
        const std::int64_t offset = std::int64_t{i} * plan_.split_size + at;
        if (read_fully(*reading_.handle, offset, data.data(), real) !=
            static_cast<std::int64_t>(real)) {
          sums.failure = {ending::source_unreadable, reading_.source_path};
          return;
        }
        std::memset(data.data() + real, 0, bytes - real);
        fold_slices(sums, &sums.data_acc[std::size_t{i} * sums.slices], at,
                    data.data(), real);
        gf16_fold(
            factors.subspan(std::size_t{i} * outputs_.size(), outputs_.size()),
            data.data(), stripes, bytes);
      }
      for (std::size_t k = 0; k < outputs_.size(); ++k) {
        const recovery_output& out = outputs_[k];
        fold_slices(sums, &sums.own_acc[k * sums.slices], at, stripes[k],
                    bytes);
        if (wrapped_)
          sums.recovery_crc16[k] =
              crc16_fold(sums.recovery_crc16[k], stripes[k], bytes);
        if (!out.target->write_at(out.data_at + at, stripes[k], bytes)) {
          sums.failure = {ending::cannot_write, out.name};
          return;
        }
      }
      progress_.advance(read);
    }
  }

  /// The finished CRC-32 of each slice of every data block, from the
  /// stretches' pieces of them.
  std::vector<std::uint32_t> data_slices(
      const std::vector<stretch_sums>& stretches) const {
    const std::uint32_t count = layout_.slice_count;
    std::vector<std::uint32_t> crcs(std::size_t{data_blocks()} * count, 0);
    crc32_joiner joiner;
    for (unsigned i = 0; i < data_blocks(); ++i)
      for (const stretch_sums& s : stretches)
        join_pieces(joiner, s, &s.data_acc[std::size_t{i} * s.slices],
                    block_length(i), &crcs[std::size_t{i} * count]);
    return crcs;
  }

  /// The finished CRC-32 of each slice of output k's recovery data.
  std::vector<std::uint32_t> own_slices(
      const std::vector<stretch_sums>& stretches, std::size_t k) const {
    std::vector<std::uint32_t> crcs(layout_.slice_count, 0);
    crc32_joiner joiner;
    for (const stretch_sums& s : stretches)
      join_pieces(joiner, s, &s.own_acc[k * s.slices],
                  recovery_data_size(plan_.split_size), crcs.data());
    return crcs;
  }

  /// The finished CRC-32 of the blocks, each of length(i) bytes, end to
  /// end, from the CRCs of their slices (block i's at i * slice count).
  template <typename Length>
  std::uint32_t joined(const std::vector<std::uint32_t>& slices,
                       std::size_t blocks, Length length) const {
    crc32_joiner joiner;
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < blocks; ++i)
      for (std::uint32_t s = 0; s < layout_.slice_count; ++s) {
        const std::int64_t bytes = slice_length(layout_, length(i), s);
        if (bytes > 0)
          crc = joiner.join(crc, slices[i * layout_.slice_count + s],
                            static_cast<std::uint64_t>(bytes));
      }
    return crc;
  }

  /// The CRC-16 accumulator of output k's recovery data.
  static std::uint16_t recovery_crc16(
      const std::vector<stretch_sums>& stretches, std::size_t k) {
    std::uint16_t crc = 0;
    for (const stretch_sums& s : stretches)
      crc = crc16_combine(crc, s.recovery_crc16[k],
                          static_cast<std::uint64_t>(s.end - s.begin));
    return crc;
  }

 private:
  /// Folds the n bytes at offset at of a block into the accumulators of
  /// the slices they fall in (acc: the block's first in the stretch).
  void fold_slices(const stretch_sums& sums, std::uint32_t* acc,
                   std::int64_t at, const std::uint8_t* bytes,
                   std::size_t n) const {
    const std::int64_t slice = layout_.slice_size;
    while (n > 0) {
      const std::int64_t s = at / slice;
      const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(
          static_cast<std::int64_t>(n), (s + 1) * slice - at));
      std::uint32_t& a = acc[s - sums.first_slice];
      a = crc32_fold(a, bytes, piece);
      at += static_cast<std::int64_t>(piece);
      bytes += piece;
      n -= piece;
    }
  }

  /// Joins stretch s's pieces of the slices of a block of length bytes
  /// (acc: the block's accumulators in the stretch) to crcs, the block's
  /// finished slice CRCs so far.
  void join_pieces(crc32_joiner& joiner, const stretch_sums& s,
                   const std::uint32_t* acc, std::int64_t length,
                   std::uint32_t* crcs) const {
    const std::int64_t slice = layout_.slice_size;
    for (std::uint32_t j = 0; j < s.slices; ++j) {
      const std::int64_t slice_begin =
          (s.first_slice + std::int64_t{j}) * slice;
      const std::int64_t from = std::max(slice_begin, s.begin);
      const std::int64_t to = std::min({slice_begin + slice, s.end, length});
      if (to <= from) continue;
      std::uint32_t& crc = crcs[s.first_slice + j];
      crc = joiner.join(crc, ~acc[j], static_cast<std::uint64_t>(to - from));
    }
  }

  const opened_source& reading_;
  const split_plan& plan_;
  const std::vector<recovery_output>& outputs_;
  slice_layout layout_;
  std::int64_t stripe_;
  bool wrapped_;
  progress_line& progress_;
  // Data block i's coefficient in output k's recovery block at
  // i * outputs + k.
  std::vector<gf16_multiplier> factors_;
};

}  // namespace

recovery_pass_sums run_recovery_pass(
    run_services& run, const planned_split& split,
    const std::vector<recovery_output>& outputs,
    const recovery_stripes& stripes) {
  const split_plan& plan = split.source.plan;
  const std::int64_t data_size = recovery_data_size(plan.split_size);
  recovery_pass pass(split, outputs, stripes.stripe, run.progress);
  const std::vector<stripe_stretch> parts =
      stripe_stretches(data_size, stripes.stripe, stripes.threads);
  std::vector<stretch_sums> stretches(parts.size());
  for (std::size_t t = 0; t < parts.size(); ++t) {
    stretches[t].begin = parts[t].begin;
    stretches[t].end = parts[t].end;
    pass.prepare(stretches[t]);
  }
  // Every stripe reads the source's bytes at its offsets in every block:
  // the whole source, once.
  run.progress.begin(progress_stage::recovery_parts, plan.file_length);
  run_stretches(stretches.size(),
                [&](std::size_t t, const std::atomic<bool>& stop) {
                  pass.run_stretch(stretches[t], stop);
                  return !stretches[t].failure;
                });
  for (const stretch_sums& sums : stretches)
    if (sums.failure) run.report.end(sums.failure->end, sums.failure->arg);

  recovery_pass_sums found;
  found.layout = pass.layout();
  found.data_slices = pass.data_slices(stretches);
  found.whole_crc =
      pass.joined(found.data_slices, pass.data_blocks(), [&](std::size_t i) {
        return pass.block_length(static_cast<unsigned>(i));
      });
  found.outputs.resize(outputs.size());
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    recovery_data_sums& own = found.outputs[k];
    own.slice_crcs = pass.own_slices(stretches, k);
    own.crc32 =
        pass.joined(own.slice_crcs, 1, [&](std::size_t) { return data_size; });
    own.crc16 = recovery_pass::recovery_crc16(stretches, k);
  }
  return found;
}

}  // namespace qx
