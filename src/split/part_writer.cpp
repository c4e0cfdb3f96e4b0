#include "split/part_writer.h"

#include <algorithm>
#include <cassert>
#include <span>
#include <utility>

#include "arith/crc.h"
#include "files/streams.h"
#include "format/autobin.h"
#include "format/part_file.h"
#include "split/split_thread_count.h"

namespace qx {
namespace {

// Checksums of one part's data, folded in one pass as it is copied.
struct data_sums {
  std::uint32_t crc32_acc = 0xFFFFFFFFu;
  std::uint16_t crc16 = 0;
};

// Whether the source still ends where its size said when the split began:
// its last byte there and none behind it. Reading the parts finds a source
// that ends early; this finds one that goes on behind its end (it grew, or
// the system shows it smaller than it is, as a file of /proc of size 0),
// and one cut short behind the parts a range takes. Nullopt when it cannot
// be read.
std::optional<bool> ends_as_measured(file& source, std::int64_t length) {
  std::uint8_t probe[2];
  const std::int64_t at = length > 0 ? length - 1 : 0;
  const std::int64_t got = source.read_at(at, probe, sizeof probe);
  if (got < 0) return std::nullopt;
  return got == length - at;
}

// One thread's writer of parts, with buffers of its own.
class part_writer {
 public:
  part_writer(const split_inputs& in, const part_framing& framing,
              split_shared& shared)
      : in_(in),
        framing_(framing),
        plan_(in.plan),
        shared_(shared),
        source_(*in.reading.handle, in_buffer_),
        new_style_(in.s.new_format),
        bin_(plan_.has(OPT_BIN)),
        single_(plan_.has(OPT_UPLOAD_SINGLE)),
        letter_(bin_ ? 'u' : 'b') {}

  // A part that fails ends the split in its turn: the parts before it are
  // finished, no part after it is.
  void run_parts() {
    while (unsigned j = shared_.sequence.take()) {
      std::optional<split_failure> failed = attempt([&] { begin_part(j); });
      if (!shared_.sequence.await_turn(j)) return;
      if (!failed) failed = attempt([&] { end_part(j); });
      if (failed) {
        shared_.failure = std::move(failed);
        shared_.sequence.stop();
        return;
      }
      shared_.sequence.finish(j);
    }
  }

 private:
  template <typename Step>
  static std::optional<split_failure> attempt(Step&& step) {
    try {
      step();
      return std::nullopt;
    } catch (split_failure& f) {
      return std::move(f);
    }
  }

  [[noreturn]] void source_failed() {
    throw split_failure{ending::source_unreadable, in_.reading.source_path};
  }
  [[noreturn]] void source_changed() {
    throw split_failure{ending::source_unreadable, in_.reading.source_path,
                        true};
  }
  [[noreturn]] void output_failed() {
    throw split_failure{ending::cannot_write, name_};
  }

  bool wanted(unsigned j) const { return part_selected(in_, j); }

  // Copies size bytes from the source to out (or nowhere), folding them in
  // the same pass as they are copied.
  void copy_data(std::int64_t size, output_stream* out, bool want_crc32,
                 bool want_crc16, data_sums& sums) {
    assert(want_crc32 || want_crc16);
    auto copy_folding = [&](void* dest, const void* src, std::size_t n) {
      if (!want_crc32) {
        sums.crc16 = crc16_fold_copy(sums.crc16, dest, src, n);
        return;
      }
      sums.crc32_acc = crc32_fold_copy(sums.crc32_acc, dest, src, n);
      if (want_crc16) sums.crc16 = crc16_fold(sums.crc16, dest, n);
    };
    while (size > 0) {
      std::span<const std::uint8_t> block =
          source_.next_block(static_cast<std::size_t>(
              std::min<std::int64_t>(size, stream_buffer_size)));
      if (block.empty()) {
        if (source_.failed()) source_failed();
        source_changed();
      }
      if (out != nullptr) {
        out->write_with(block, copy_folding);
      } else {
        if (want_crc32)
          sums.crc32_acc =
              crc32_fold(sums.crc32_acc, block.data(), block.size());
        if (want_crc16)
          sums.crc16 = crc16_fold(sums.crc16, block.data(), block.size());
      }
      size -= static_cast<std::int64_t>(block.size());
      in_.progress.advance(static_cast<std::int64_t>(block.size()));
    }
  }

  std::int64_t trailer_size() const { return qx::trailer_size(framing_); }

  std::int64_t data_size(unsigned j) const { return part_data_size(plan_, j); }

  output_stream& out() {
    return shared_.upload_by_offset ? *part_out_ : out_.out();
  }

  // Everything of part j that needs no other part: what stands in front of
  // the data, and the data. A part that is not written still runs through
  // the whole-file CRC in the new style; the old style has none.
  void begin_part(unsigned j) {
    const std::int64_t offset =
        static_cast<std::int64_t>(j - 1) * plan_.split_size;
    size_ = data_size(j);
    sums_ = data_sums{};
    source_.seek(offset);
    if (!wanted(j)) {
      if (new_style_) copy_data(size_, nullptr, true, false, sums_);
      return;
    }

    if (shared_.upload_by_offset) {
      name_ = output_name(in_.outputs, letter_, j);
      part_out_.emplace(shared_.upload->handle(), out_buffer_,
                        shared_.upload_parts.at[j]);
      bin_offset_ = shared_.upload_parts.bin_offset;
    } else if (!out_.is_open()) {
      name_ = output_name(in_.outputs, letter_, j);
      if (!out_.create(in_.files, name_, out_buffer_)) output_failed();
    }
    output_stream& out = this->out();

    part_front front = front_of(framing_, j, size_);
    const std::int64_t at = out.position();
    if (bin_ && bin_offset_ == 0) bin_offset_ = at + front.signature_end;
    crc_field_ = front.crc_field < 0 ? -1 : at + front.crc_field;
    header_pos_ = at + front.header_at;
    header_ = std::move(front.header);
    out.write(front.bytes);
    const bool want_crc32 = new_style_ && !plan_.no_split;
    const bool want_crc16 = bin_ || (!new_style_ && !plan_.no_split);
    copy_data(size_, &out, want_crc32, want_crc16, sums_);
  }

  // The rest of part j, in its turn: the whole-file CRC up to its end, the
  // trailer, the fields filled in late; then the file moves into place.
  void end_part(unsigned j) {
    // The last part the run writes is moved into place only when the
    // source ends where it did when measured.
    if (j == shared_.last) {
      const std::optional<bool> ends =
          ends_as_measured(*in_.reading.handle, plan_.file_length);
      if (!ends) source_failed();
      if (!*ends) source_changed();
    }
    if (new_style_)
      shared_.whole_crc = crc32_combine(shared_.whole_crc, ~sums_.crc32_acc,
                                        static_cast<std::uint64_t>(size_));
    if (!wanted(j)) return;
    const auto count = static_cast<unsigned>(plan_.part_count);
    const bool last = j == count;
    output_stream& out = this->out();

    std::string tail;
    if (!plan_.no_split) {
      if (new_style_) {
        tail = part_trailer_bytes(~shared_.whole_crc, sums_.crc32_acc);
        out.write(tail);
      } else {
        patch_old_part_crc(out, header_pos_ + old_part_crc_offset, sums_.crc16);
        header_ =
            old_part_header_bytes(count, j, framing_.source.header_name, last,
                                  framing_.source.source_dostime, sums_.crc16);
      }
    }

    if (bin_) {
      const std::string field =
          bin_crc_field_for(header_, sums_.crc16, size_, tail);
      out.patch(crc_field_, field.data(), field.size());
      if (single_ && plan_.has(OPT_PAD)) out.write(bin_padding(bin_offset_));
    }

    if (shared_.upload_by_offset) {
      if (!out.flush()) output_failed();
      part_out_.reset();
      if (j == shared_.last && !shared_.keep_upload &&
          shared_.upload->commit(durability::none) != commit_result::done)
        output_failed();
      return;
    }
    if (out.failed()) output_failed();
    if (single_ && j != shared_.last) return;
    placed_output placed{name_, out_.handle().identity()};
    if (out_.commit(durability::none) != commit_result::done) output_failed();
    shared_.placed.push_back(std::move(placed));
  }

  const split_inputs& in_;
  const part_framing& framing_;
  const split_plan& plan_;
  split_shared& shared_;
  page_buffer in_buffer_{stream_buffer_size};
  page_buffer out_buffer_{shared_.upload_by_offset ? upload_write_size
                                                   : stream_buffer_size};
  input_stream source_;
  const bool new_style_;
  const bool bin_;
  const bool single_;
  const char letter_;
  std::int64_t bin_offset_ = 0;
  std::string name_;
  staged_file out_;
  std::optional<output_stream> part_out_;  // part j in a shared upload file

  // The part between its beginning and its end.
  std::int64_t size_ = 0;
  data_sums sums_;
  std::string header_;
  std::int64_t header_pos_ = 0;
  std::int64_t crc_field_ = -1;
};

}  // namespace

void write_parts_in_turn(const split_inputs& in, const part_framing& framing,
                         split_shared& shared) {
  part_writer(in, framing, shared).run_parts();
}

}  // namespace qx
