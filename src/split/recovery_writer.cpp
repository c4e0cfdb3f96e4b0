#include "split/recovery_writer.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "files/filetime.h"
#include "files/staged_file.h"
#include "files/streams.h"
#include "format/autobin.h"
#include "format/crc.h"
#include "format/erasure_code.h"
#include "format/recovery_part.h"
#include "format/stripe_stretches.h"
#include "split/send_command.h"
#include "split/split_thread_count.h"
#include "split/split_writer.h"

namespace qx {
namespace {

// The recovery data is made a stripe at a time: the same stretch of every
// data block is read and folded into the same stretch of every recovery
// block. A thread holds one data stripe and one stripe per recovery block.
constexpr std::int64_t recovery_stripe = stream_buffer_size;

struct recovery_failure {
  ending end;
  std::string arg;
};

// One recovery part on its way: written by offset into a staged file of
// its own (whose stream only commits it) or into the one upload file, the
// header last, once the whole file's CRC is known.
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
// the CRC-32 accumulators of every data block's bytes within it, and of
// every written recovery part's data and its CRC-16.
struct stretch_sums {
  std::int64_t begin = 0;
  std::int64_t end = 0;
  std::vector<std::uint32_t> block_acc;
  std::vector<std::uint32_t> recovery_acc;
  std::vector<std::uint16_t> recovery_crc16;
  std::optional<recovery_failure> failure;
};

// Reads n bytes at offset; false when the file ends before them or a read
// fails.
bool read_fully(file& f, std::int64_t offset, std::uint8_t* to, std::size_t n) {
  while (n > 0) {
    const std::int64_t got = f.read_at(offset, to, n);
    if (got <= 0) return false;
    offset += got;
    to += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

std::uint32_t crc32_of(const std::string& bytes) {
  return ~crc32_fold(0xFFFFFFFFu, bytes.data(), bytes.size());
}

class recovery_pass {
 public:
  recovery_pass(split_job& job, std::vector<recovery_output>& outputs)
      : job_(job), plan_(job.plan), outputs_(outputs) {
    for (const recovery_output& out : outputs)
      blocks_ = std::max(blocks_, out.number);
  }

  unsigned data_blocks() const {
    return static_cast<unsigned>(plan_.part_count);
  }

  /// The real bytes of data block i (from 0): the last one is shorter.
  std::int64_t block_length(unsigned i) const {
    const std::int64_t at = std::int64_t{i} * plan_.split_size;
    return std::min<std::int64_t>(plan_.split_size, plan_.file_length - at);
  }

  /// The real bytes of data block i within [begin, end) of the coding.
  std::int64_t block_bytes_in(unsigned i, std::int64_t begin,
                              std::int64_t end) const {
    return std::clamp<std::int64_t>(block_length(i) - begin, 0, end - begin);
  }

  /// Makes the recovery data of sums' stretch and writes it into every
  /// output; stops early, between stripes, once stop is set.
  void run_stretch(stretch_sums& sums, const std::atomic<bool>& stop) {
    const std::int64_t stripe_length =
        std::min(recovery_stripe, sums.end - sums.begin);
    const auto stripe = static_cast<std::size_t>(stripe_length);
    page_buffer data(stripe);
    // Recovery blocks 0 up to the highest written one are made, as the
    // code folds a data stripe into the first so many blocks at once.
    std::vector<page_buffer> recovery;
    std::vector<std::uint8_t*> stripes;
    recovery.reserve(blocks_);
    for (unsigned k = 0; k < blocks_; ++k) {
      recovery.emplace_back(stripe);
      stripes.push_back(recovery.back().data());
    }
    sums.block_acc.assign(data_blocks(), 0xFFFFFFFFu);
    sums.recovery_acc.assign(outputs_.size(), 0xFFFFFFFFu);
    sums.recovery_crc16.assign(outputs_.size(), 0);

    for (std::int64_t at = sums.begin; at < sums.end; at += recovery_stripe) {
      if (stop.load(std::memory_order_relaxed)) return;
      const std::int64_t length = std::min(stripe_length, sums.end - at);
      const auto bytes = static_cast<std::size_t>(length);
      for (std::uint8_t* p : stripes) std::memset(p, 0, bytes);
      for (unsigned i = 0; i < data_blocks(); ++i) {
        const auto real =
            static_cast<std::size_t>(block_bytes_in(i, at, at + length));
        const std::int64_t offset = std::int64_t{i} * plan_.split_size + at;
        if (!read_fully(*job_.source, offset, data.data(), real)) {
          sums.failure = {ending::source_unreadable, job_.source_path};
          return;
        }
        std::memset(data.data() + real, 0, bytes - real);
        sums.block_acc[i] = crc32_fold(sums.block_acc[i], data.data(), real);
        fold_into_recovery(static_cast<int>(i), data.data(), stripes, bytes);
      }
      for (std::size_t k = 0; k < outputs_.size(); ++k) {
        recovery_output& out = outputs_[k];
        const std::uint8_t* made = stripes[out.number - 1];
        sums.recovery_acc[k] = crc32_fold(sums.recovery_acc[k], made, bytes);
        sums.recovery_crc16[k] =
            crc16_fold(sums.recovery_crc16[k], made, bytes);
        if (!out.target->write_at(out.data_at + at, made, bytes)) {
          sums.failure = {ending::cannot_write, out.name};
          return;
        }
      }
    }
  }

  /// The finished CRC-32 of the whole source as the stretches read it.
  std::uint32_t whole_crc(const std::vector<stretch_sums>& stretches) const {
    std::uint32_t crc = 0;
    for (unsigned i = 0; i < data_blocks(); ++i)
      for (const stretch_sums& s : stretches)
        crc = crc32_combine(
            crc, ~s.block_acc[i],
            static_cast<std::uint64_t>(block_bytes_in(i, s.begin, s.end)));
    return crc;
  }

  /// The finished CRC-32 of output k's recovery data.
  static std::uint32_t recovery_crc(const std::vector<stretch_sums>& stretches,
                                    std::size_t k) {
    std::uint32_t crc = 0;
    for (const stretch_sums& s : stretches)
      crc = crc32_combine(crc, ~s.recovery_acc[k],
                          static_cast<std::uint64_t>(s.end - s.begin));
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
  split_job& job_;
  const split_plan& plan_;
  std::vector<recovery_output>& outputs_;
  unsigned blocks_ = 0;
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
  h.version = 1;
  h.slice_size = static_cast<std::int32_t>(recovery_data_size(h.split_size));
  return h;
}

// The name a recovery part carries in its AUTOBIN line: beside the data
// parts, under their base name.
std::string recovery_name(const split_job& job, unsigned number) {
  return job.path_parts.name + recovery_file_suffix(number);
}

// The file a recovery part is written to: that name itself, or wrapped
// (-b, -u2) the name of the data parts' wrapped files with "v" for "u".
std::string recovery_file_name(const settings& s, const split_job& job,
                               unsigned number) {
  if (!job.plan.has(OPT_BIN)) return recovery_name(job, number);
  return output_name(s, job, 'v', number);
}

// What stands in front of a wrapped recovery part of size bytes: the send
// command, the title line, the signature line and the "#BIN#" line, whose
// CRC field is filled in once the part's bytes are known.
struct recovery_front {
  std::string bytes;
  std::int64_t crc_field = -1;
  std::int64_t signature_end = -1;  // behind the signature line
};

recovery_front front_of(const settings& s, const split_job& job,
                        unsigned number, unsigned count, std::int64_t size,
                        std::uint32_t now_dostime) {
  recovery_front f;
  if (!job.plan.has(OPT_BIN)) return f;
  if (job.plan.has(OPT_SEND)) {
    const send_target target{
        job.path_parts.name, job.path_parts.ext, job.header_name,
        static_cast<std::uint32_t>(job.plan.part_count), false};
    f.bytes += recovery_send_command_bytes(s, job.send_template, target, number,
                                           count);
  }
  f.bytes += bin_recovery_title_line(s.line_sep, number, count, job.header_name,
                                     job.plan.split_size);
  f.bytes += bin_signature_line(s.line_sep);
  f.signature_end = static_cast<std::int64_t>(f.bytes.size());
  std::string line = bin_line(size, now_dostime, recovery_name(job, number));
  f.crc_field =
      static_cast<std::int64_t>(f.bytes.size() + bin_crc_field_offset(line));
  f.bytes += line;
  return f;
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

unsigned recovery_threads(const run_services& run, const split_plan& plan,
                          std::int64_t stripes) {
  unsigned threads = run.threads;
  if (run.threads_by_work && plan.file_length < threads_pay_from_bytes)
    threads = 1;
  return static_cast<unsigned>(
      std::clamp<std::int64_t>(stripes, 1, std::max(1u, threads)));
}

}  // namespace

void refuse_recovery_outputs(run_services& run, const settings& s,
                             const part_selection& recovery_wanted,
                             const split_job& job) {
  if (!s.recovery_count) return;
  const std::vector<unsigned> numbers = recovery_numbers(s, recovery_wanted);
  if (numbers.empty())
    run.report.end(
        ending::recovery_count_refused,
        std::to_string(std::min(max_recovery_blocks, job.plan.part_count)));
  std::optional<file_identity> source = job.source->identity();
  if (!source) run.report.end(ending::source_unreadable, job.source_path);
  for (unsigned number : numbers) {
    const std::string name = recovery_file_name(s, job, number);
    std::optional<file_identity> there = run.files.identity(name);
    if (there && (there == source || there == job.send_template_identity))
      run.report.end(ending::cannot_write, name);
  }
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
  // known so far: its length is the same whatever the CRC.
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
    const std::string header = recovery_header_bytes(
        header_of(job, out.number, count, data_crc.value_or(0)));
    const auto header_size = static_cast<std::int64_t>(header.size());
    const recovery_front front =
        front_of(s, job, out.number, count,
                 header_size + data_size + recovery_trailer_size, now_dostime);
    if (single && upload->bin_offset == 0)
      upload->bin_offset = at + front.signature_end;
    out.header_at = at + static_cast<std::int64_t>(front.bytes.size());
    out.crc_field = front.crc_field < 0 ? -1 : at + front.crc_field;
    out.data_at = out.header_at + header_size;
    std::string tail = recovery_trailer_bytes(0);
    if (pad) tail += bin_padding(upload->bin_offset);
    if (!out.target->write_at(at, front.bytes.data(), front.bytes.size()) ||
        !out.target->write_at(out.header_at, header.data(), header.size()) ||
        !out.target->write_at(out.data_at + data_size, tail.data(),
                              tail.size()))
      run.report.end(ending::cannot_write, out.name);
    at = out.data_at + data_size + static_cast<std::int64_t>(tail.size());
  }
  recovery_pass pass(job, outputs);

  // Disjoint stretches of whole stripes, one for each thread.
  const std::int64_t stripes =
      (data_size + recovery_stripe - 1) / recovery_stripe;
  const std::vector<stripe_stretch> parts = stripe_stretches(
      data_size, recovery_stripe, recovery_threads(run, job.plan, stripes));
  std::vector<stretch_sums> stretches(parts.size());
  for (std::size_t t = 0; t < parts.size(); ++t) {
    stretches[t].begin = parts[t].begin;
    stretches[t].end = parts[t].end;
  }
  run_stretches(stretches.size(),
                [&](std::size_t t, const std::atomic<bool>& stop) {
                  pass.run_stretch(stretches[t], stop);
                  return !stretches[t].failure;
                });
  for (const stretch_sums& sums : stretches)
    if (sums.failure) run.report.end(sums.failure->end, sums.failure->arg);

  // The source read again must be the one the data parts were made of.
  const std::uint32_t whole_crc = pass.whole_crc(stretches);
  if (data_crc && *data_crc != whole_crc)
    run.report.end(ending::source_unreadable, job.source_path);

  for (std::size_t k = 0; k < outputs.size(); ++k) {
    recovery_output& out = outputs[k];
    const std::string header =
        recovery_header_bytes(header_of(job, out.number, count, whole_crc));
    assert(out.header_at + static_cast<std::int64_t>(header.size()) ==
           out.data_at);
    const std::uint32_t part_crc = crc32_combine(
        crc32_of(header), recovery_pass::recovery_crc(stretches, k),
        static_cast<std::uint64_t>(data_size));
    const std::string trailer = recovery_trailer_bytes(~part_crc);
    file& f = *out.target;
    bool written =
        f.write_at(out.header_at, header.data(), header.size()) &&
        f.write_at(out.data_at + data_size, trailer.data(), trailer.size());
    if (out.crc_field >= 0) {
      // The AUTOBIN CRC covers every byte behind the "#BIN#" line.
      std::uint16_t crc = crc16_fold(0, header.data(), header.size());
      crc = crc16_combine(crc, recovery_pass::recovery_crc16(stretches, k),
                          static_cast<std::uint64_t>(data_size));
      crc = crc16_combine(crc, crc16_fold(0, trailer.data(), trailer.size()),
                          trailer.size());
      const std::string field = bin_crc_field(crc);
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
