#include "split/split_writer.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <filesystem>

#include "files/filetime.h"
#include "files/path_parts.h"
#include "files/staged_file.h"
#include "files/streams.h"
#include "format/autobin.h"
#include "format/crc.h"
#include "format/part_file.h"
#include "split/send_command.h"

namespace qx {
namespace {

// Checksums are folded over blocks of this size while they are in cache.
constexpr std::size_t fold_block = 1 << 18;

// Whether two paths name the same file as far as their text tells: an
// output named like its source ("qx x.u01 -b", "qx x.dat -u x.dat") would
// replace the source when it is moved into place.
bool same_path(const std::string& a, const std::string& b) {
  return std::filesystem::path(a).lexically_normal() ==
         std::filesystem::path(b).lexically_normal();
}

std::string output_name(const settings& s, const std::string& base, char letter,
                        unsigned j) {
  const std::string& upload = s.upload_name;
  if (s.has(OPT_UPLOAD_SINGLE)) {
    if (upload.empty()) return base + ".upl";
    if (names_directory(upload)) return upload + base + ".upl";
    return upload;
  }
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, ".%c%02x", letter, j & 0xFFu);
  if (upload.empty()) return base + suffix;
  if (names_directory(upload)) return upload + base + suffix;
  return upload + suffix;
}

// Checksums of one part's data, folded in one pass as it is copied.
struct data_sums {
  std::uint32_t crc32_acc = 0xFFFFFFFFu;
  std::uint16_t crc16 = 0;
};

class part_writer {
 public:
  part_writer(run_state& run, split_job& job)
      : run_(run),
        job_(job),
        plan_(job.plan),
        source_(*job.source, in_buffer_),
        new_style_(run.settings.new_format),
        bin_(run.settings.has(OPT_BIN)),
        single_(run.settings.has(OPT_UPLOAD_SINGLE)),
        letter_(bin_ ? 'u' : 'b') {}

  void run_all() {
    if (bin_) now_dostime_ = dos_time_from_unix(run_.clock());
    std::int64_t bytes_left = plan_.file_length;
    for (unsigned j = 1; j <= static_cast<unsigned>(plan_.part_count); ++j) {
      std::int64_t size = j == static_cast<unsigned>(plan_.part_count)
                              ? bytes_left
                              : plan_.split_size;
      bytes_left -= plan_.split_size;
      if (run_.settings.has(OPT_RANGE) && !run_.part_wanted[j]) {
        // Nothing behind the last selected part needs the source.
        if (j > static_cast<unsigned>(plan_.last_wanted)) break;
        pass_over(size);
        continue;
      }
      write_part(j, size);
    }
    report();
  }

 private:
  const settings& opts() const { return run_.settings; }

  [[noreturn]] void source_failed() { run_.fail(5, job_.source_path, 1); }
  [[noreturn]] void output_failed() { run_.fail(15, name_, 7); }

  // A part that is not written still runs through the whole-file CRC in the
  // new style; the old style has none and moves past it.
  void pass_over(std::int64_t size) {
    if (!new_style_) {
      if (!source_.seek(source_.position() + size)) source_failed();
      return;
    }
    data_sums sums;
    copy_data(size, nullptr, true, false, sums);
    whole_crc_ = crc32_combine(whole_crc_, ~sums.crc32_acc,
                               static_cast<std::uint64_t>(size));
  }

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
      std::span<const std::uint8_t> block = source_.next_block(
          static_cast<std::size_t>(std::min<std::int64_t>(size, fold_block)));
      if (block.empty()) source_failed();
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
    }
  }

  void write_part(unsigned j, std::int64_t size) {
    if (!out_.is_open()) {
      name_ = output_name(opts(), job_.path_parts.name, letter_, j);
      if (same_path(name_, job_.open_path) ||
          !out_.create(run_.files, name_, out_buffer_))
        output_failed();
    }
    output_stream& out = out_.out();
    const bool last = j == static_cast<unsigned>(plan_.part_count);

    // What stands in front of the data.
    std::string header;
    if (!plan_.no_split) {
      if (new_style_) {
        part_header h;
        h.part_number = j;
        h.part_count = static_cast<std::uint32_t>(plan_.part_count);
        h.split_size = plan_.split_size;
        h.total_length = plan_.file_length;
        h.file_name = job_.header_name;
        h.timestamp_text = job_.timestamp_text;
        header = part_header_bytes(h);
      } else {
        header = old_part_header_bytes(
            static_cast<std::uint32_t>(plan_.part_count), j, job_.header_name,
            last, job_.source_dostime, 0);
      }
    }
    const std::int64_t trailer =
        plan_.no_split || !new_style_ ? 0 : part_trailer_size;

    std::int64_t crc_field = -1;
    if (bin_) {
      if (opts().has(OPT_SEND))
        out.write(send_command_bytes(opts(), job_.send_template, target(), j));
      if (!plan_.no_split)
        out.write(bin_title_line(opts().line_sep, j,
                                 static_cast<unsigned>(plan_.part_count),
                                 job_.header_name, plan_.split_size));
      out.write(bin_signature_line(opts().line_sep));
      if (bin_offset_ == 0) bin_offset_ = out.position();
      std::string line = bin_line(
          static_cast<std::int64_t>(header.size()) + size + trailer,
          plan_.no_split ? job_.source_dostime : now_dostime_, bin_name(j));
      crc_field = out.position() +
                  static_cast<std::int64_t>(bin_crc_field_offset(line));
      out.write(line);
    }

    const std::int64_t header_pos = out.position();
    out.write(header);
    data_sums sums;
    const bool want_crc32 = new_style_ && !plan_.no_split;
    const bool want_crc16 = bin_ || (!new_style_ && !plan_.no_split);
    copy_data(size, &out, want_crc32, want_crc16, sums);

    std::string tail;
    if (!plan_.no_split) {
      if (new_style_) {
        whole_crc_ = crc32_combine(whole_crc_, ~sums.crc32_acc,
                                   static_cast<std::uint64_t>(size));
        tail = part_trailer_bytes(~whole_crc_, sums.crc32_acc);
        out.write(tail);
      } else {
        patch_old_part_crc(out, header_pos + old_part_crc_offset, sums.crc16);
        header = old_part_header_bytes(
            static_cast<std::uint32_t>(plan_.part_count), j, job_.header_name,
            last, job_.source_dostime, sums.crc16);
      }
    }

    if (bin_) {
      // The AUTOBIN CRC covers every byte behind the "#BIN#" line: pieced
      // together from the header, the data's CRC-16 and the trailer.
      std::uint16_t crc = crc16_fold(0, header.data(), header.size());
      crc = crc16_combine(crc, sums.crc16, static_cast<std::uint64_t>(size));
      crc = crc16_combine(crc, crc16_fold(0, tail.data(), tail.size()),
                          tail.size());
      std::string field = bin_crc_field(crc);
      out.patch(crc_field, field.data(), field.size());
      if (single_ && opts().has(OPT_PAD)) out.write(bin_padding(bin_offset_));
    }

    if (out.failed()) output_failed();
    const bool close =
        !single_ || j == static_cast<unsigned>(plan_.last_wanted) || last;
    if (close && !out_.commit()) output_failed();
  }

  std::string bin_name(unsigned j) const {
    const path_parts& parts = job_.path_parts;
    if (!plan_.no_split) return part_file_name(parts.name, j);
    return parts.ext.empty() ? parts.name : parts.name + "." + parts.ext;
  }

  send_target target() const {
    return {job_.path_parts.name, job_.path_parts.ext, job_.header_name,
            static_cast<std::uint32_t>(plan_.part_count), plan_.no_split};
  }

  void report() {
    if (single_) {
      run_.show_message(16);
      if (!opts().upload_name.empty()) {
        run_.messages.msg_arg1 = name_;
        run_.show_message(17);
      } else {
        run_.messages.msg_arg1 = job_.path_parts.name;
        run_.show_message(18);
      }
    }
    run_.show_message(19);
    if (bin_) run_.show_message(20);
  }

  run_state& run_;
  split_job& job_;
  const split_plan& plan_;
  page_buffer in_buffer_{stream_buffer_size};
  page_buffer out_buffer_{stream_buffer_size};
  input_stream source_;
  const bool new_style_;
  const bool bin_;
  const bool single_;
  const char letter_;
  std::uint32_t now_dostime_ = 0;
  std::uint32_t whole_crc_ = 0;  // finished CRC-32 of the source so far
  std::int64_t bin_offset_ = 0;
  std::string name_;
  staged_file out_;
};

}  // namespace

void write_parts(run_state& run, split_job& job) {
  part_writer writer(run, job);
  writer.run_all();
}

}  // namespace qx
