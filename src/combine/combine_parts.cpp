#include "combine/combine_parts.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "combine/companions.h"
#include "combine/lost_part_rebuild.h"
#include "combine/part_lookup.h"
#include "combine/part_removal.h"
#include "combine/part_status.h"
#include "combine/recovery_set.h"
#include "combine/target_name.h"
#include "files/filetime.h"
#include "files/identity.h"
#include "files/path_parts.h"
#include "files/staged_file.h"
#include "files/streams.h"
#include "format/crc.h"
#include "format/part_file.h"
#include "format/part_reader.h"

namespace qx {
namespace {

// How often part 1 is looked up again when another run changed the set
// while this one waited for it.
constexpr int lock_attempts = 10;

// Whether a header that passed its CRC names a set that can be read: the
// data sizes follow from a split size above 0 and a count of 1 to 255.
bool names_usable_set(const part_header& h) {
  return h.part_count >= 1 && h.part_count <= 255 && h.split_size > 0;
}

class part_combiner {
 public:
  part_combiner(run_services& run, const settings& s,
                const part_set_location& location)
      : run_(run), s_(s), location_(location) {
    path_parts opened = split_path_uncut(location.open_base);
    parts_dir_ = opened.drive + opened.dir;
  }

  [[noreturn]] void run_all() {
    part_status_.fill(PART_OK);
    unsigned k = 1;
    do {
      take_part(k);
      ++k;
    } while (k <= part_count_);
    finish();
  }

 private:
  bool keep() const { return s_.has(OPT_KEEP); }

  void mark(unsigned k, std::uint8_t status) {
    part_status_[0] = 1;
    part_status_[k] = status;
  }

  // Part 1 stays open to the end of the run: it holds the set's lock.
  void close_part(unsigned k) {
    if (k == 1 && part_file_)
      set_lock_ = std::move(part_file_);
    else
      part_file_.reset();
  }

  // A damaged or foreign part goes at once, unless keep mode holds it.
  void discard(unsigned k, std::uint8_t status) {
    mark(k, status);
    close_part(k);
    if (!keep()) remove_if_same(run_.files, found_.open_path, found_ids_[k]);
  }

  // A whole part of another set is erased as a damaged one is; but when a
  // recovery part named the set, that part may be the stranger, and the
  // part is only listed as missing and stays.
  void foreign(unsigned k) {
    if (!named_by_recovery_) return discard(k, PART_MISSING);
    mark(k, PART_MISSING);
    close_part(k);
  }

  [[noreturn]] void stop(ending e, const std::string& arg) {
    part_file_.reset();
    run_.report.end(e, arg);
  }

  // Removes the temporary file of a run that cannot go on.
  void drop_temp() { temp_.discard(); }

  [[noreturn]] void stop_dropping_temp(ending e, const std::string& arg) {
    drop_temp();
    stop(e, arg);
  }

  // Opens part k as it is found now. Part 1 is locked for the whole run, so
  // that a second combine of the set waits for this one; once it holds the
  // lock, it takes up the set as this one left it.
  bool open_part(unsigned k) {
    for (int attempt = 0; attempt < lock_attempts; ++attempt) {
      std::optional<found_file> found = find_part(run_.files, location_, k);
      if (!found) return false;
      part_file_ = run_.files.open_read(found->open_path);
      if (!part_file_) return false;
      found_ = *found;
      found_parts_[k] = found_;
      found_ids_[k] = part_file_->identity();
      if (k != 1 || !part_file_->lock() ||
          still_names(run_.files, found_.open_path, found_ids_[k]))
        return true;
    }
    return true;
  }

  void take_part(unsigned k) {
    part_status_[k] = PART_OK;
    if (!open_part(k)) {
      if (k == 1 && take_set_from_recovery()) return;
      if (k == 1)
        stop(ending::first_part_missing,
             location_.shown_base + upper_part_file_suffix(1));
      mark(k, PART_MISSING);
      return;
    }
    input_stream in(*part_file_, part_buffer_);

    switch (read_part_style(in)) {
      case part_style::not_a_part_file:
        if (read_failed(in, k)) return;
        if (k == 1) stop(ending::not_a_part_file, found_.shown_path);
        discard(k, PART_MISSING);
        return;
      case part_style::old_style:
        take_old_part(in, k);
        break;
      case part_style::new_style:
        take_new_part(in, k);
        break;
    }
    close_part(k);
  }

  // A part that cannot be read is not known to be bad: it is listed for
  // fetching again but stays on disk.
  bool read_failed(input_stream& in, unsigned k) {
    if (!in.failed()) return false;
    if (k == 1 && !temp_.is_open())
      stop(ending::first_part_missing,
           location_.shown_base + upper_part_file_suffix(1));
    mark(k, PART_MISSING);
    close_part(k);
    return true;
  }

  void take_old_part(input_stream& in, unsigned k) {
    last_new_style_ = false;
    old_part_header h = read_old_part_header(in);
    bool fits = h.part_number == static_cast<int>(k) && h.part_count > 0;
    if (fits && part_count_ == 0)
      part_count_ = static_cast<unsigned>(h.part_count);
    else if (h.part_count != static_cast<int>(part_count_))
      fits = false;
    if (read_failed(in, k)) return;
    if (!fits) {
      if (k == 1) stop(ending::not_a_part_file, found_.shown_path);
      foreign(k);
      return;
    }
    if (k == 1) {
      std::optional<std::string> name = read_old_part_name(in);
      if (read_failed(in, k)) return;
      if (!name) stop(ending::not_a_part_file, found_.shown_path);
      start_output(*name);
    } else {
      skip_old_part_name(in);
    }

    std::uint16_t crc16 = 0;
    copy_data(in, INT64_MAX, nullptr, &crc16);
    if (read_failed(in, k)) return;
    if (crc16 != h.data_crc) {
      discard(k, PART_BAD_CRC);
      return;
    }
    if (k == part_count_ && !part_status_[0])
      dos_time_ = read_old_part_time(in);
  }

  void take_new_part(input_stream& in, unsigned k) {
    last_new_style_ = true;
    if (k == 1) header_ = part_header{};
    switch (read_part_header(in, header_)) {
      case header_result::not_a_part_file:
        if (read_failed(in, k)) return;
        stop(ending::not_a_part_file, found_.shown_path);
      case header_result::corrupted_header:
        if (read_failed(in, k)) return;
        discard(k, PART_BAD_CRC);
        if (k == 1 && !take_set_from_recovery())
          stop(ending::damaged_first_header, found_.shown_path);
        return;
      case header_result::accepted:
        break;
    }
    if (k == 1) {
      // A header that passes its CRC but names no usable set is refused
      // like a damaged one, and the part stays.
      if (!names_usable_set(header_))
        stop(ending::damaged_first_header, found_.shown_path);
      part_count_ = header_.part_count;
      reference_ = header_;
      timestamp_text_ = header_.timestamp_text;
      recovery_possible_ = has_recovery_files(run_.files, location_);
      start_output(header_.file_name);
    } else if (!names_usable_set(header_) || header_.part_number != k ||
               header_.part_count != part_count_ ||
               header_.file_name != reference_.file_name ||
               header_.timestamp_text != reference_.timestamp_text ||
               header_.split_size != reference_.split_size ||
               header_.total_length != reference_.total_length) {
      foreign(k);
      return;
    }

    // A usable header equal to the reference: the split size is above 0.
    // Behind an old-style first part, whose reference holds no sizes, no
    // new-style part gets here.
    std::int64_t size = reference_.split_size;
    if (k == part_count_) {
      std::int64_t rest = reference_.total_length % reference_.split_size;
      if (rest != 0) size = rest;
    }
    std::uint32_t part_acc = 0xFFFFFFFFu;
    if (recovery_possible_)
      pad_to(block_layout_().offset(static_cast<int>(k) - 1));
    copy_data(in, size, &part_acc, nullptr);
    part_crc_[k] = ~part_acc;
    part_trailer trailer = read_part_trailer(in, part_acc);
    if (read_failed(in, k)) return;
    last_whole_crc_ = trailer.whole_file_crc;
    running_crc_[k] = trailer.whole_file_crc;
    if (~part_acc != trailer.part_crc) discard(k, PART_BAD_CRC);
  }

  // Copies up to size data bytes (fewer at the end of the part) into the
  // temporary file, folding them into the requested checksums and always
  // into the whole-file CRC.
  std::int64_t copy_data(input_stream& in, std::int64_t size,
                         std::uint32_t* crc32_acc, std::uint16_t* crc16) {
    std::int64_t done = 0;
    std::uint32_t acc = 0xFFFFFFFFu;
    while (done < size) {
      std::span<const std::uint8_t> block =
          in.next_block(static_cast<std::size_t>(
              std::min<std::int64_t>(size - done, stream_buffer_size)));
      if (block.empty()) break;
      temp_.out().write_with(block,
                             [&](void* dest, const void* src, std::size_t n) {
                               acc = crc32_fold_copy(acc, dest, src, n);
                               if (crc16 != nullptr)
                                 *crc16 = crc16_fold(*crc16, dest, n);
                             });
      done += static_cast<std::int64_t>(block.size());
      temp_.start_write_back();
    }
    if (crc32_acc != nullptr) *crc32_acc = acc;
    whole_crc_ =
        crc32_combine(whole_crc_, ~acc, static_cast<std::uint64_t>(done));
    written_ += done;
    if (temp_.out().failed())
      stop_dropping_temp(ending::cannot_write_temporary, temp_.temp_name());
    return done;
  }

  void start_output(const std::string& header_name) {
    const bool same_dir = s_.has(OPT_SAMEDIR);
    const std::string& upload = s_.upload_name;
    // With -t the -u value is a name in the parts' directory: it is looked
    // up there.
    const bool upload_is_directory =
        !upload.empty() &&
        names_directory(run_.files, same_dir ? parts_dir_ + upload : upload);
    // The header's bytes become a name as the platform reads them (on
    // Windows, a name of DOS times as code page 850).
    const name_text text = run_.files.names();
    target_name_ =
        target_name_of(run_.files.name_from_header(header_name),
                       location_.shown_base, upload, upload_is_directory, text);
    target_path_ = target_name_;
    std::string temp = temporary_name_of(target_name_, text);
    if (same_dir) {
      target_path_ = parts_dir_ + target_path_;
      temp = parts_dir_ + temp;
    }
    // The temporary file is one this run creates: a file that has its name
    // already, a link there or another run's temporary file, stays as it
    // is, and a free name beside it is taken.
    if (!temp_.create(run_.files, target_path_, temp_buffer_, temp))
      stop(ending::cannot_write_temporary, temp_.temp_name());
    run_.report.messages.msg_arg1 = found_.shown_path;
    run_.report.show(107);
  }

  block_layout block_layout_() const {
    return {static_cast<int>(part_count_), reference_.split_size,
            reference_.total_length};
  }

  // Zero bytes up to offset in the temporary file: the place of a lost part.
  void pad_to(std::int64_t offset) {
    static const std::array<std::uint8_t, 4096> zeros{};
    while (temp_.out().position() < offset && !temp_.out().failed()) {
      std::int64_t n =
          std::min<std::int64_t>(offset - temp_.out().position(), zeros.size());
      temp_.out().write(zeros.data(), static_cast<std::size_t>(n));
    }
    if (temp_.out().failed())
      stop_dropping_temp(ending::cannot_write_temporary, temp_.temp_name());
  }

  // When the first part is gone or its header damaged, the first intact
  // recovery part names the set; it is held open and locked in its place.
  bool take_set_from_recovery() {
    std::optional<recovery_file> first =
        first_recovery_part(run_.files, location_);
    if (!first) return false;
    const recovery_header& h = first->header;
    // The later parts are held to what their own headers read as.
    reference_ = header_as_parts_read(h);
    part_count_ = h.part_count;
    timestamp_text_ = h.timestamp_text;
    recovery_possible_ = true;
    named_by_recovery_ = true;
    first->handle->lock();
    set_lock_ = std::move(first->handle);
    found_ = first->found;
    start_output(reference_.file_name);
    mark(1, PART_MISSING);
    return true;
  }

  // Looks at the recovery parts beside the set: on success, to delete them
  // with the parts; with parts lost, to rebuild those from them. Damaged
  // ones and those of another set are erased unless kept, and never used;
  // but when a recovery part named the set, one that disagrees with it may
  // be of the true set, and stays.
  void take_recovery_parts() {
    set_identity set{reference_, std::nullopt};
    if (part_status_[part_count_] == PART_OK && last_new_style_)
      set.whole_file_crc = last_whole_crc_;
    const bool lost_any = part_status_[0] != 0;
    recovery_ = find_recovery_parts(run_.files, location_, set, lost_any);
    // Each one is named: erased (28), or kept and not used (29).
    for (recovery_file& r : recovery_.rejected) {
      const bool erase = !keep() && !(r.foreign && named_by_recovery_);
      if (erase) remove_if_same(run_.files, r.found.open_path, r.id);
      run_.report.messages.msg_arg1 = r.found.shown_path;
      run_.report.show(erase ? 28 : 29);
    }
    if (!lost_any) return;

    std::vector<int> lost;
    for (unsigned k = 1; k <= part_count_; ++k)
      if (part_status_[k] != PART_OK) lost.push_back(static_cast<int>(k) - 1);
    if (lost.size() > recovery_.usable.size()) {
      parts_needed_ =
          static_cast<unsigned>(lost.size() - recovery_.usable.size());
      return;
    }
    std::vector<recovery_file*> used;
    for (std::size_t l = 0; l < lost.size(); ++l)
      used.push_back(&recovery_.usable[l]);
    // What cannot be read is listed for fetching again, as a part that
    // cannot be read is.
    std::vector<std::uint32_t> crcs;
    switch (rebuild_lost_blocks(temp_.handle(), block_layout_(), lost, used,
                                run_.threads, crcs)) {
      case rebuild_result::read_failed:
        return;
      case rebuild_result::write_failed:
        stop_dropping_temp(ending::cannot_write_temporary, temp_.temp_name());
      case rebuild_result::done:
        break;
    }

    for (std::size_t l = 0; l < lost.size(); ++l) {
      const auto k = static_cast<std::size_t>(lost[l]) + 1;
      lost_[k] = true;
      part_crc_[k] = crcs[l];
      part_status_[k] = PART_OK;
    }
    part_status_[0] = 0;
    // The whole file's CRC-32 from those of its parts, the rebuilt ones
    // among them, against what the recovery parts say of it; and on the
    // way, at the end of every part that was read, against the CRC-32 of
    // the file up to there that the part carries, so that a rebuilt part
    // is checked by the next part read as well.
    whole_crc_ = 0;
    bool prefixes_hold = true;
    for (unsigned k = 1; k <= part_count_; ++k) {
      whole_crc_ =
          crc32_combine(whole_crc_, part_crc_[k],
                        static_cast<std::uint64_t>(
                            block_layout_().length(static_cast<int>(k) - 1)));
      if (!lost_[k] && running_crc_[k] && *running_crc_[k] != whole_crc_)
        prefixes_hold = false;
    }
    if (!prefixes_hold) {
      drop_temp();
      run_.report.end(ending::whole_crc_wrong);
    }
    last_whole_crc_ = recovery_.usable.front().header.whole_file_crc;
    last_new_style_ = true;
    written_ = reference_.total_length;
    run_.report.messages.msg_arg1 = std::to_string(lost.size());
    run_.report.show(23);
  }

  [[noreturn]] void finish() {
    if (recovery_possible_) pad_to(reference_.total_length);
    if (!temp_.flush())
      stop_dropping_temp(ending::cannot_write_temporary, temp_.temp_name());
    if (recovery_possible_) take_recovery_parts();
    if (part_status_[0]) report_failure();

    // The whole-file CRC is checked while every part is still there.
    if (last_new_style_ && whole_crc_ != last_whole_crc_) {
      drop_temp();
      run_.report.end(ending::whole_crc_wrong);
    }

    // The time is set on the file this run wrote, and reaches the disk with
    // its data before the file takes its name.
    if (!s_.has(OPT_NODATE) &&
        set_filetime(temp_.handle(), dos_time_, timestamp_text_) !=
            filetime_result::ok) {
      run_.report.messages.msg_arg1 = target_path_;
      run_.report.show(201);
    }
    rebuilt_id_ = temp_.handle().identity();
    finish_file();
  }

  [[noreturn]] void report_failure() {
    drop_temp();
    run_.report.messages.msg_arg1 = target_name_;
    run_.report.show(110);
    show_part_list(run_.report, part_status_, part_count_);
    if (parts_needed_ > 0) {
      run_.report.messages.msg_arg1 = std::to_string(parts_needed_);
      run_.report.show(24);
    }
    run_.report.end(ending::parts_missing);
  }

  // The recovery parts go with the parts. What could not be read stays and
  // is named, a lost part that is still there as well as a recovery part.
  void remove_recovery_parts(std::vector<std::string>& not_erased) {
    set_lock_.reset();
    for (recovery_file& r : recovery_.usable) {
      r.handle.reset();
      if (remove_if_same(run_.files, r.found.open_path, r.id) ==
          removal::failed)
        not_erased.push_back(r.found.shown_path);
    }
    for (unsigned k = 1; k <= part_count_; ++k)
      if (lost_[k])
        if (std::optional<found_file> there =
                find_part(run_.files, location_, k))
          not_erased.push_back(there->shown_path);
    for (const found_file& r : recovery_.unreadable)
      if (run_.files.kind(r.open_path) == entry_kind::regular)
        not_erased.push_back(r.shown_path);
  }

  [[noreturn]] void finish_file() {
    // The rename replaces a file of the target name in one step, so that
    // at every moment either the old file or the complete new one is there.
    // The parts go only once the new name is on the disk: after a power
    // loss there must be the parts or the file, never neither.
    const std::string temp_name = temp_.temp_name();
    bool name_stored = true;
    switch (temp_.commit(durability::data_and_name)) {
      case commit_result::write_failed:
        stop(ending::cannot_write_temporary, temp_name);
      case commit_result::rename_failed:
        stop(ending::cannot_write, target_path_);
      case commit_result::name_not_durable:
        name_stored = false;
        break;
      case commit_result::done:
        break;
    }

    std::vector<std::string> not_erased;
    if (keep())
      move_first_companion(run_.files, location_, target_path_, rebuilt_id_);
    if (name_stored) {
      std::array<bool, 256> stays{};
      remove_on_threads(
          part_count_, std::min(run_.threads, removal_threads),
          [&](unsigned j) {
            // A lost part was erased when it was found wanting, or is kept.
            if (lost_[j]) return;
            // A part whose name the rebuilt file took is the rebuilt file
            // now, and a file that took a part's name meanwhile is not the
            // part.
            stays[j] = remove_if_same(run_.files, found_parts_[j].open_path,
                                      found_ids_[j]) == removal::failed;
            if (keep()) remove_companion(run_.files, location_, j, rebuilt_id_);
          });
      for (unsigned j = 1; j <= part_count_; ++j)
        if (stays[j]) not_erased.push_back(found_parts_[j].shown_path);
      if (!keep()) remove_recovery_parts(not_erased);
    }
    reporter& report = run_.report;
    report.messages.msg_arg1 = target_path_;
    report.messages.msg_arg2 = std::to_string(written_);
    if (name_stored && not_erased.empty()) report.end(ending::combined);
    report.show(109);
    if (!name_stored) report.end(ending::combined_not_durable, target_path_);
    for (const std::string& part : not_erased) {
      report.messages.msg_arg1 = part;
      report.show(113);
    }
    report.end(ending::combined_parts_left);
  }

  run_services& run_;
  const settings& s_;
  part_set_location location_;
  std::string parts_dir_;
  part_status_table part_status_{};
  // Every part as it was found and opened, by number.
  std::array<found_file, 256> found_parts_;
  std::array<std::optional<file_identity>, 256> found_ids_;
  unsigned part_count_ = 0;
  part_header header_;
  part_header reference_;
  std::string timestamp_text_;
  std::uint32_t dos_time_ = 0;
  std::string target_name_;  // as the failure report names it
  std::string target_path_;  // where the file is rebuilt
  page_buffer part_buffer_{stream_buffer_size};
  page_buffer temp_buffer_{stream_buffer_size};
  staged_file temp_;  // the file being rebuilt, written through temp_buffer_
  std::optional<file_identity> rebuilt_id_;
  std::unique_ptr<file> part_file_;
  std::unique_ptr<file> set_lock_;  // part 1, open to the end
  found_file found_;
  std::uint32_t whole_crc_ = 0;  // finished CRC-32 of the data so far
  std::uint32_t last_whole_crc_ = 0;
  std::int64_t written_ = 0;
  bool last_new_style_ = true;  // the style of the last part read
  // Whether recovery parts may stand beside the set: then every part's
  // data goes to its own place in the temporary file, a lost one's place
  // kept with zero bytes, so that what is lost can be rebuilt there.
  bool recovery_possible_ = false;
  // Whether a recovery part named the set, part 1 being gone: its word
  // alone does not make an intact part of another set one to erase.
  bool named_by_recovery_ = false;
  std::array<std::uint32_t, 256> part_crc_{};  // finished CRC-32 of the data
  // The CRC-32 of the file up to the end of each new-style part read, as
  // the part says it.
  std::array<std::optional<std::uint32_t>, 256> running_crc_{};
  recovery_parts recovery_;
  std::array<bool, 256> lost_{};  // parts rebuilt from recovery parts
  unsigned parts_needed_ = 0;     // more parts a failed rebuild wants
};

}  // namespace

void combine_parts(run_services& run, const settings& s,
                   const part_set_location& location) {
  part_combiner combiner(run, s, location);
  combiner.run_all();
}

}  // namespace qx
