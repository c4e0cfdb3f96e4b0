#include "split/recovery_writer.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "arith/crc.h"
#include "arith/crc32_joiner.h"
#include "arith/erasure_code.h"
#include "arith/gf16_kernel.h"
#include "arith/gf16_multiplier.h"
#include "files/filetime.h"
#include "files/staged_file.h"
#include "files/streams.h"
#include "format/autobin.h"
#include "format/recovery_part.h"
#include "format/stripe_stretches.h"
#include "split/send_command.h"
#include "split/split_thread_count.h"
#include "split/split_writer.h"

namespace qx {
namespace {

struct recovery_failure {
  ending end;
  std::string arg;
};

// One recovery part on its way: written by offset into a staged file of
// its own (whose stream only commits it) or into the one upload file, the
// header and the slice table last, once the whole file's CRC and the
// slices' are known.
struct recovery_output {
  unsigned number = 0;  // 1 .. the recovery count
  std::string name;     // the file it is written to
  page_buffer buffer{4096};
  staged_file own;
  file* target = nullptr;
  std::int64_t header_at = 0;   // behind the lines in front, when there are
  std::int64_t data_at = 0;     // where the recovery data begins
  std::int64_t crc_field = -1;  // the AUTOBIN CRC field, -1 without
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

std::uint32_t crc32_of(const std::string& bytes) {
  return ~crc32_fold(0xFFFFFFFFu, bytes.data(), bytes.size());
}

class recovery_pass {
 public:
  recovery_pass(split_job& job, std::vector<recovery_output>& outputs,
                std::int64_t stripe, bool wrapped, progress_line& progress)
      : job_(job),
        plan_(job.plan),
        outputs_(outputs),
        layout_(slice_layout_for(plan_.split_size,
                                 static_cast<std::uint32_t>(plan_.part_count))),
        stripe_(stripe),
        wrapped_(wrapped),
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
    const std::int64_t at = std::int64_t{i} * plan_.split_size;
    return std::min<std::int64_t>(plan_.split_size, plan_.file_length - at);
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
        if (read_fully(*job_.source, offset, data.data(), real) !=
            static_cast<std::int64_t>(real)) {
          sums.failure = {ending::source_unreadable, job_.source_path};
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
        recovery_output& out = outputs_[k];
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

  split_job& job_;
  const split_plan& plan_;
  std::vector<recovery_output>& outputs_;
  slice_layout layout_;
  std::int64_t stripe_;
  bool wrapped_;
  progress_line& progress_;
  // Data block i's coefficient in output k's recovery block at
  // i * outputs + k.
  std::vector<gf16_multiplier> factors_;
};

recovery_header header_of(const split_job& job, unsigned number, unsigned count,
                          std::uint32_t whole_crc) {
  recovery_header h;
  h.recovery_number = number;
  h.recovery_count = count;
  h.part_count = static_cast<std::uint32_t>(job.plan.part_count);
  h.split_size = job.plan.split_size;
  h.total_length = job.plan.file_length;
  h.file_name = job.header_name;
  h.timestamp_text = job.timestamp_text;
  h.whole_file_crc = whole_crc;
  h.slice_size = static_cast<std::int32_t>(
      slice_layout_for(h.split_size, h.part_count).slice_size);
  return h;
}

// The name a recovery part carries in its AUTOBIN line: beside the data
// parts, under their base name.
std::string recovery_name(const split_job& job, unsigned number) {
  return job.path_parts.name + recovery_file_suffix(number);
}

// The file a recovery part is written to: that name beside the data parts,
// or wrapped (-b, -u2) the name of the data parts' wrapped files with "v"
// for "u".
std::string recovery_file_name(const settings& s, const split_job& job,
                               unsigned number) {
  if (!job.plan.has(OPT_BIN))
    return unplaced_output_base(s, job) + recovery_file_suffix(number);
  return output_name(s, job, 'v', number);
}

// What stands in front of a wrapped recovery part of size bytes: the send
// command, the title line, the signature line and the "#BIN#" line.
bin_front front_of(const settings& s, const split_job& job, unsigned number,
                   unsigned count, std::int64_t size,
                   std::uint32_t now_dostime) {
  std::string lead;
  if (job.plan.has(OPT_SEND)) {
    const send_target target{
        job.path_parts.name, job.path_parts.ext, job.header_name,
        static_cast<std::uint32_t>(job.plan.part_count), false};
    lead += recovery_send_command_bytes(s, job.send_template, target, number,
                                        count);
  }
  lead += bin_recovery_title_line(s.line_sep, number, count, job.header_name,
                                  job.plan.split_size);
  return bin_front_of(std::move(lead), s.line_sep, size, now_dostime,
                      recovery_name(job, number));
}

// The recovery part numbers s asks for: 1 to the count, or those of them
// that -pr marks.
std::vector<unsigned> recovery_numbers(const settings& s,
                                       const part_selection& recovery_wanted) {
  std::vector<unsigned> numbers;
  const auto count = static_cast<unsigned>(s.recovery_count.value_or(0));
  for (unsigned k = 1; k <= count; ++k)
    if (!s.recovery_range || recovery_wanted[k]) numbers.push_back(k);
  return numbers;
}

unsigned offered_threads(const run_services& run, const split_plan& plan) {
  if (run.threads_by_work && plan.file_length < threads_pay_from_bytes)
    return 1;
  return std::max(1u, run.threads);
}

}  // namespace

recovery_stripes recovery_stripes_for(std::size_t outputs, unsigned threads,
                                      std::int64_t data_size) {
  const auto buffers = static_cast<std::int64_t>(outputs) + 1;
  auto stripe_for = [&](std::int64_t t) {
    const std::int64_t fits = recovery_stripes_budget / (t * buffers);
    return std::min(largest_recovery_stripe,
                    fits / recovery_stripe_unit * recovery_stripe_unit);
  };
  std::int64_t t = std::max(1u, threads);
  if (stripe_for(t) < smallest_recovery_stripe)
    t = std::max<std::int64_t>(
        1, recovery_stripes_budget / (buffers * smallest_recovery_stripe));
  const std::int64_t stripe = std::max(recovery_stripe_unit, stripe_for(t));
  const std::int64_t stripes = (data_size + stripe - 1) / stripe;
  return {stripe,
          static_cast<unsigned>(std::clamp<std::int64_t>(stripes, 1, t))};
}

void refuse_recovery_outputs(run_services& run, const settings& s,
                             const part_selection& recovery_wanted,
                             const split_job& job) {
  if (!s.recovery_count) return;
  const std::vector<unsigned> numbers = recovery_numbers(s, recovery_wanted);
  if (numbers.empty())
    run.report.end(
        ending::recovery_count_refused,
        std::to_string(std::min(max_recovery_blocks, job.plan.part_count)));
  std::vector<std::string> outputs;
  for (unsigned number : numbers)
    outputs.push_back(recovery_file_name(s, job, number));
  refuse_outputs_that_are_inputs(run.report, run.files, job, outputs);
}

unsigned write_recovery_parts(run_services& run, const settings& s,
                              const part_selection& recovery_wanted,
                              split_job& job,
                              std::optional<std::uint32_t> data_crc,
                              open_upload* upload) {
  assert(s.recovery_count);
  const auto count = static_cast<unsigned>(*s.recovery_count);
  const std::vector<unsigned> numbers = recovery_numbers(s, recovery_wanted);
  if (numbers.empty()) return 0;

  // One upload file (-u) takes the recovery parts behind the data parts;
  // -pr alone makes one for them.
  const bool single = job.plan.has(OPT_UPLOAD_SINGLE);
  open_upload own_upload;
  if (single && upload == nullptr) upload = &own_upload;
  if (single && !upload->file.is_open()) {
    const std::string name = output_name(s, job, 'u', 1);
    if (!upload->file.create(run.files, name, upload->buffer))
      run.report.end(ending::cannot_write, name);
  }

  // Every output is made at its full length before the threads write into
  // it, the lines in front and the header in place, the header with the CRC
  // known so far: its length is the same whatever the CRC, and the slice
  // table's is known from the start.
  std::vector<recovery_output> outputs(numbers.size());
  const std::int64_t data_size = recovery_data_size(job.plan.split_size);
  const std::uint32_t now_dostime =
      job.plan.has(OPT_BIN) ? dos_time_from_unix(run.clock()) : 0;
  const bool pad = single && job.plan.has(OPT_PAD);
  std::int64_t at = single ? upload->end : 0;
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    recovery_output& out = outputs[k];
    out.number = numbers[k];
    out.name = recovery_file_name(s, job, out.number);
    if (single) {
      out.target = &upload->file.handle();
    } else {
      if (!out.own.create(run.files, out.name, out.buffer))
        run.report.end(ending::cannot_write, out.name);
      out.target = &out.own.handle();
      at = 0;
    }
    const recovery_header h =
        header_of(job, out.number, count, data_crc.value_or(0));
    const std::string header = recovery_header_bytes(h);
    const std::int64_t in_front = recovery_data_offset(h);
    const bin_front front =
        job.plan.has(OPT_BIN)
            ? front_of(s, job, out.number, count,
                       in_front + data_size + recovery_trailer_size,
                       now_dostime)
            : bin_front{};
    if (single && upload->bin_offset == 0)
      upload->bin_offset = at + front.signature_end;
    out.header_at = at + static_cast<std::int64_t>(front.bytes.size());
    out.crc_field = job.plan.has(OPT_BIN) ? at + front.crc_field : -1;
    out.data_at = out.header_at + in_front;
    std::string tail = recovery_trailer_bytes(0);
    if (pad) tail += bin_padding(upload->bin_offset);
    if (!out.target->write_at(at, front.bytes.data(), front.bytes.size()) ||
        !out.target->write_at(out.header_at, header.data(), header.size()) ||
        !out.target->write_at(out.data_at + data_size, tail.data(),
                              tail.size()))
      run.report.end(ending::cannot_write, out.name);
    at = out.data_at + data_size + static_cast<std::int64_t>(tail.size());
  }

  // Disjoint stretches of whole stripes, one for each thread.
  const recovery_stripes stripes = recovery_stripes_for(
      outputs.size(), offered_threads(run, job.plan), data_size);
  recovery_pass pass(job, outputs, stripes.stripe, job.plan.has(OPT_BIN),
                     run.progress);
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
  run.progress.begin(progress_stage::recovery_parts, job.plan.file_length);
  run_stretches(stretches.size(),
                [&](std::size_t t, const std::atomic<bool>& stop) {
                  pass.run_stretch(stretches[t], stop);
                  return !stretches[t].failure;
                });
  for (const stretch_sums& sums : stretches)
    if (sums.failure) run.report.end(sums.failure->end, sums.failure->arg);

  // The source read again must be the one the data parts were made of.
  slice_table table;
  table.data_crcs = pass.data_slices(stretches);
  const std::uint32_t whole_crc =
      pass.joined(table.data_crcs, pass.data_blocks(), [&](std::size_t i) {
        return pass.block_length(static_cast<unsigned>(i));
      });
  if (data_crc && *data_crc != whole_crc)
    run.report.end(ending::source_unreadable, job.source_path);
  // A set of one slice has an empty table; its slices serve the CRCs.
  const bool one_slice = pass.layout().slice_count == 1;
  if (one_slice) table.data_crcs.clear();

  for (std::size_t k = 0; k < outputs.size(); ++k) {
    recovery_output& out = outputs[k];
    const std::string header =
        recovery_header_bytes(header_of(job, out.number, count, whole_crc));
    const std::vector<std::uint32_t> own = pass.own_slices(stretches, k);
    const std::uint32_t data_crc32 =
        pass.joined(own, 1, [&](std::size_t) { return data_size; });
    if (!one_slice) table.own_crcs = own;
    const std::string in_front = header + slice_table_bytes(table);
    assert(out.header_at + static_cast<std::int64_t>(in_front.size()) ==
           out.data_at);
    const std::uint32_t part_crc = crc32_combine(
        crc32_of(in_front), data_crc32, static_cast<std::uint64_t>(data_size));
    const std::string trailer = recovery_trailer_bytes(~part_crc);
    file& f = *out.target;
    bool written =
        f.write_at(out.header_at, in_front.data(), in_front.size()) &&
        f.write_at(out.data_at + data_size, trailer.data(), trailer.size());
    if (out.crc_field >= 0) {
      const std::string field = bin_crc_field_for(
          in_front, recovery_pass::recovery_crc16(stretches, k), data_size,
          trailer);
      written =
          written && f.write_at(out.crc_field, field.data(), field.size());
    }
    if (!written ||
        (!single && out.own.commit(durability::none) != commit_result::done))
      run.report.end(ending::cannot_write, out.name);
  }
  if (single && upload->file.commit(durability::none) != commit_result::done)
    run.report.end(ending::cannot_write, output_name(s, job, 'u', 1));
  return static_cast<unsigned>(outputs.size());
}

}  // namespace qx
