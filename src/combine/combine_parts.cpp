#include "combine/combine_parts.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "arith/crc.h"
#include "combine/block_layout.h"
#include "combine/block_reading.h"
#include "combine/block_sources.h"
#include "combine/companions.h"
#include "combine/examined_part.h"
#include "combine/file_fates.h"
#include "combine/part_status.h"
#include "combine/rebuild_attempts.h"
#include "combine/recovery_request.h"
#include "combine/recovery_set.h"
#include "combine/set_choice.h"
#include "combine/set_survey.h"
#include "combine/target_name.h"
#include "files/filetime.h"
#include "files/identity.h"
#include "files/path_parts.h"
#include "files/staged_file.h"
#include "files/streams.h"
#include "format/part_file.h"
#include "format/part_reader.h"

namespace qx {
namespace {

// A combine: every file of the set's names is looked at first (set_survey),
// the set is decided by what the files agree on (set_choice), the files
// that hold each part are chosen (block_sources) and their data read into
// the file being rebuilt, lost slices are rebuilt from the recovery parts
// (rebuild_attempts), and only then is each file removed, erased or kept
// (file_fates).
class set_combiner {
 public:
  set_combiner(run_services& run, const settings& s,
               const part_set_location& location)
      : run_(run), s_(s), location_(location) {
    path_parts opened = split_path_uncut(location.open_base);
    parts_dir_ = opened.drive + opened.dir;
  }

  [[noreturn]] void run_all() {
    lock_ = lock_set(run_.files, location_);
    if (!lock_) stop(ending::first_part_missing, first_part_shown());
    survey_ = survey_set(run_.files, location_);
    const set_choice choice = choose_set(survey_);
    if (choice.decided) take_up_set(*choice.decided);
    // Where another set beside the one decided could be rebuilt from its
    // own files, it is tried before the run gives up on the first: the
    // decision may have gone to strangers that tied with the set. A part 1
    // that cannot serve the set decided ends the run only after that.
    if (!choice.alternatives.empty()) {
      final_attempt_ = false;
      try_set();
      for (const set_reference& other : choice.alternatives) {
        reset();
        take_up_set(other);
        try_set();
      }
      reset();
      take_up_set(*choice.decided);
      final_attempt_ = true;
    }
    refuse_first_part();
    attempt();
  }

 private:
  // Thrown by a try that did not rebuild the file, when others follow.
  struct attempt_failed {};

  [[noreturn]] void attempt() {
    blocks_ = assign_blocks(survey_, reference_, set_recovery_);
    start();
    read_blocks();
    finish();
  }

  // A try that fails leaves every file as it was, for the next one.
  void try_set() {
    try {
      attempt();
    } catch (const attempt_failed&) {
    }
  }

  // Ends a try that did not rebuild the file; the last one reports it.
  void give_up() {
    if (!final_attempt_) throw attempt_failed{};
  }

  void reset() {
    temp_.discard();
    blocks_.clear();
    used_.clear();
    states_.clear();
    tally_ = {};
    parts_needed_ = 0;
    written_ = written_back_ = 0;
    dos_time_ = 0;
    for (recovery_file& r : survey_.recovery) {
      r.data_checked = r.data_unreadable = r.whole_holds = false;
      r.slice_intact.clear();
    }
    for (auto& p : survey_.parts) {
      p->data_read = p->own_crc_held = p->damaged = p->data_unreadable = false;
      p->data_crc = 0;
    }
  }

  bool keep() const { return s_.has(OPT_KEEP); }
  unsigned part_count() const { return reference_.part_count; }

  [[noreturn]] void stop(ending e, const std::string& arg) {
    temp_.discard();
    run_.report.end(e, arg);
  }

  std::string first_part_shown() const {
    return location_.shown_base + upper_part_file_suffix(1);
  }

  // ---- Which set ---------------------------------------------------------

  // Makes the set this try rebuilds, with its recovery parts and the
  // slices of its code.
  void take_up_set(const set_reference& set) {
    reference_ = set;
    set_recovery_ = recovery_of(survey_, reference_);
    named_by_others_ =
        !reference_.old_style && named_by_others(survey_, reference_.key);
    choose_layout();
  }

  // The slices of the coding, as the first recovery part of the set with
  // a slice table gives them, or one to a block.
  void choose_layout() {
    layout_ = whole_block_layout(static_cast<int>(part_count()),
                                 reference_.key.split_size,
                                 reference_.key.total_length);
    table_ = nullptr;
    for (recovery_file* r : set_recovery_)
      if (!r->own_slice_crcs.empty() &&
          r->data_slice_crcs.size() ==
              part_count() * r->own_slice_crcs.size()) {
        layout_ = layout_of(r->header);
        table_ = &r->data_slice_crcs;
        return;
      }
  }

  // Without recovery parts of the set, or later parts that name it, part
  // 1 must be a part whose header names a set: the run ends where it is
  // not, as it always has.
  void refuse_first_part() {
    if (!set_recovery_.empty()) return;
    const examined_part* first = survey_.first_part();
    if (first == nullptr || first->reading == part_reading::unreadable)
      stop(ending::first_part_missing, first_part_shown());
    switch (first->reading) {
      case part_reading::not_a_part:
      case part_reading::wrong_magic_line:
        // Where the later parts name the set, part 1 may be among them.
        if (named_by_others_) return;
        stop(ending::not_a_part_file, first->found.shown_path);
      case part_reading::damaged_header:
        if (named_by_others_) return;
        if (!keep())
          remove_if_same(run_.files, first->found.open_path, first->id);
        stop(ending::damaged_first_header, first->found.shown_path);
      case part_reading::accepted:
      case part_reading::unreadable:
        break;
    }
    if (first->new_style()) {
      if (!describes_a_set(first->header) && !named_by_others_)
        stop(ending::damaged_first_header, first->found.shown_path);
      return;
    }
    if (!reference_.old_style && named_by_others_) return;
    if (first->old.part_number != 1 || first->old.part_count <= 0 ||
        !first->old_name)
      stop(ending::not_a_part_file, first->found.shown_path);
  }

  // ---- The rebuilt file --------------------------------------------------

  // The file in part 1's place names the run, or where none is, the first
  // recovery part.
  std::string run_named_by() const {
    if (const examined_part* first = survey_.first_part())
      return first->found.shown_path;
    if (!survey_.recovery.empty())
      return survey_.recovery.front().found.shown_path;
    return first_part_shown();
  }

  void name_target() {
    std::string header_name = reference_.key.file_name;
    if (reference_.old_style) header_name = *survey_.first_part()->old_name;
    const bool same_dir = s_.has(OPT_SAMEDIR);
    const std::string& upload = s_.upload_name;
    // With -t the -u value is a name in the parts' directory: it is looked
    // up there.
    const bool upload_is_directory =
        !upload.empty() &&
        names_directory(run_.files, same_dir ? parts_dir_ + upload : upload);
    // The header's bytes become a name as the platform reads them (on
    // Windows, a name of DOS times as code page 850, and "aux.c", a device
    // there, as "_aux.c").
    target_name_ = target_name_of(run_.files, header_name, location_.shown_base,
                                  upload, upload_is_directory);
    target_path_ = target_name_;
    temp_preferred_ = temporary_name_of(target_name_, run_.files.names());
    if (same_dir) {
      target_path_ = parts_dir_ + target_path_;
      temp_preferred_ = parts_dir_ + temp_preferred_;
    }
  }

  bool can_rebuild() const {
    return could_rebuild(blocks_, set_recovery_, layout_, table_ != nullptr,
                         part_count());
  }

  void start_writing() {
    if (!temp_.create(run_.files, target_path_, temp_buffer_, temp_preferred_))
      stop(ending::cannot_write_temporary, temp_.temp_name());
    writing_ = true;
  }

  void start() {
    name_target();
    // A set that no recovery part can make whole is only checked: nothing
    // is written where nothing can come of it.
    writing_ = false;
    if (set_recovery_.empty() || can_rebuild()) start_writing();
    if (started_) return;
    started_ = true;
    run_.report.messages.msg_arg1 = run_named_by();
    run_.report.show(note::recombining);
  }

  // ---- Reading the parts -------------------------------------------------

  // What block m holds before a file of it is read: nothing, but where
  // the set's table speaks, the slices past the end of the short last
  // part, which hold nothing and so are always sound.
  block_state unread_block(unsigned m) const {
    block_state state(layout_.slice_count);
    if (table_ != nullptr && m == part_count())
      for (std::uint32_t s = 0; s < layout_.slice_count; ++s)
        if (layout_.slice_length(static_cast<int>(m) - 1, s) == 0)
          state.slice_intact[s] = true;
    return state;
  }

  // Reads the data that src holds of block m into state, and into target,
  // counting it on progress.
  void read_block_from(block_source& src, unsigned m,
                       const block_target& target, block_state& state,
                       progress_line& progress) {
    const int block = static_cast<int>(m) - 1;
    std::span<const std::uint32_t> table;
    if (table_ != nullptr)
      table = std::span(*table_).subspan(
          static_cast<std::size_t>(block) * layout_.slice_count,
          layout_.slice_count);
    const block_io io =
        src.file->new_style()
            ? read_new_block(*src.file, src.data_offset, block, layout_, table,
                             target, part_buffer_, state, progress)
            : read_old_block(*src.file, src.data_offset, target, part_buffer_,
                             state, progress);
    if (io == block_io::write_failed)
      stop(ending::cannot_write_temporary, temp_.temp_name());
    used_.push_back(src.file);
  }

  void read_blocks() {
    states_.assign(part_count() + 1, block_state(layout_.slice_count));
    const bool at_places = !set_recovery_.empty();
    std::int64_t place = 0;
    run_.progress.begin(progress_stage::checking, bytes_to_read());
    for (unsigned m = 1; m <= part_count(); ++m) {
      const int block = static_cast<int>(m) - 1;
      if (set_recovery_.empty()) stop_at_a_stranger_in(m);
      block_state& state = states_[m];
      state = unread_block(m);
      const block_target target{writing_ ? &temp_.handle() : nullptr,
                                at_places ? layout_.offset(block) : place};
      for (block_source& src : blocks_[m]) {
        if (state.complete()) break;
        read_block_from(src, m, target, state, run_.progress);
      }
      place += state.length;
      if (writing_) start_write_back(target.place + state.length);
      if (m == part_count() && !states_[m].new_style && all_whole(m))
        dos_time_ = states_[m].old_time;
    }
  }

  // The data that reading the blocks goes through: of every block that a
  // file holds, its length, or an old-style part's bytes behind its header.
  std::int64_t bytes_to_read() const {
    std::int64_t bytes = 0;
    for (unsigned m = 1; m <= part_count(); ++m) {
      if (blocks_[m].empty()) continue;
      const block_source& src = blocks_[m].front();
      bytes += src.file->new_style() ? layout_.length(static_cast<int>(m) - 1)
                                     : std::max<std::int64_t>(
                                           0, src.file->size - src.data_offset);
    }
    return bytes;
  }

  // Starts writing back what the file holds up to end, a step at a time,
  // so that the sync before the rename has little left to wait for. Only
  // a head start: a refusal is left for that sync to find.
  void start_write_back(std::int64_t end) {
    if (end - written_back_ < write_back_step) return;
    temp_.handle().start_write_back(written_back_, end - written_back_);
    written_back_ = end;
  }

  // A later part whose magic line is wrong ends the run when it is met, as
  // it always has, unless another file holds the part; in a try of one of
  // several sets, it ends the try.
  void stop_at_a_stranger_in(unsigned m) {
    if (m == 1 || !blocks_[m].empty()) return;
    for (const auto& p : survey_.parts)
      if (p->slot == m && p->reading == part_reading::wrong_magic_line) {
        give_up();
        stop(ending::not_a_part_file, p->found.shown_path);
      }
  }

  // Whether every part up to upto was read whole and sound: by its own
  // CRC, and where the set's table speaks, in every slice by the table too
  // (a part of a version with the same header holds its own CRCs).
  bool all_whole(unsigned upto) const {
    for (unsigned m = 1; m <= upto; ++m)
      if (!states_[m].whole_intact || !states_[m].complete()) return false;
    return true;
  }

  std::int64_t block_length(unsigned m) const {
    return states_[m].new_style ? layout_.length(static_cast<int>(m) - 1)
                                : states_[m].length;
  }

  // ---- The end -----------------------------------------------------------

  [[noreturn]] void finish() {
    const bool whole = all_whole(part_count());
    if (whole && (whole_holds(states_) || read_other_files())) finish_whole();
    if (table_ != nullptr && whole_by_their_own_crcs()) read_without_table();
    // Every part there, and the whole-file CRC decided on is not theirs:
    // recovery parts that name another one may yet hold up the file.
    if (whole && recovery_groups(survey_, reference_, set_recovery_).size() < 2)
      wrong_rebuild();
    if (set_recovery_.empty() && !whole) report_failure();
    rebuild();
  }

  // The CRC-32 of the whole file, from its blocks'.
  std::uint32_t whole_crc(const std::vector<block_state>& states) const {
    std::uint32_t whole = 0;
    for (unsigned m = 1; m <= part_count(); ++m)
      whole = crc32_combine(
          whole, block_crc(states[m], layout_, static_cast<int>(m) - 1),
          static_cast<std::uint64_t>(
              states[m].new_style ? layout_.length(static_cast<int>(m) - 1)
                                  : states[m].length));
    return whole;
  }

  // Whether the file that the blocks make is the set's: by the CRC-32 the
  // last part carries of the whole file, as it always was, or where
  // recovery parts of the set speak, by the whole-file CRC they name: the
  // last part may be another version's with the same data, whose trailer
  // names that version's CRC.
  bool whole_holds(const std::vector<block_state>& states) const {
    const std::uint32_t whole = whole_crc(states);
    const block_state& last = states[part_count()];
    const bool recovery_holds = !set_recovery_.empty() &&
                                reference_.whole_file_crc &&
                                whole == *reference_.whole_file_crc;
    return !last.new_style || !last.running_crc || whole == *last.running_crc ||
           recovery_holds;
  }

  // What one file of a block would give in its place.
  struct block_choice {
    block_source* source = nullptr;  // none: the block as it was read
    block_state state;
  };

  // The choices of file for each block: the block as read, then every
  // other file of it that is sound by its own CRCs and differs from it in
  // its data or in the CRC-32 of the file so far that it carries.
  std::vector<std::vector<block_choice>> other_choices() {
    std::vector<std::vector<block_choice>> choices(part_count() + 1);
    progress_line unshown;
    for (unsigned m = 1; m <= part_count(); ++m) {
      const int block = static_cast<int>(m) - 1;
      choices[m].push_back({nullptr, states_[m]});
      if (blocks_[m].size() < 2) continue;
      const std::uint32_t read_crc = block_crc(states_[m], layout_, block);
      for (block_source& src : blocks_[m]) {
        block_state state = unread_block(m);
        read_block_from(src, m, {}, state, unshown);
        const bool same = block_crc(state, layout_, block) == read_crc &&
                          state.running_crc == states_[m].running_crc;
        if (state.whole_intact && state.complete() &&
            state.length == states_[m].length && !same)
          choices[m].push_back({&src, std::move(state)});
      }
    }
    return choices;
  }

  // A part that several files hold, each sound by its own CRCs, may have
  // been read from another version's with the same header (an edit within
  // it, the same name, size and time; the last part of one with the same
  // data there but its own whole-file CRC): the choices of file are
  // searched, part by part, for a chain in which every part carries the
  // CRC-32 of the file up to its end, and the whole-file CRC holds. The
  // files chosen are written in place. Whether one was found.
  bool read_other_files() {
    std::vector<std::vector<block_choice>> choices = other_choices();
    std::vector<std::size_t> pick(part_count() + 1, 0);
    std::vector<block_state> trial = states_;
    unsigned budget = 4096;  // steps of the search, against a hostile folder
    const auto search = [&](auto& self, unsigned m, std::uint32_t so_far) {
      if (m > part_count()) return whole_holds(trial);
      for (std::size_t c = 0; c < choices[m].size() && budget > 0; ++c) {
        --budget;
        const block_state& state = choices[m][c].state;
        const std::uint32_t next = crc32_combine(
            so_far, block_crc(state, layout_, static_cast<int>(m) - 1),
            static_cast<std::uint64_t>(state.length));
        if (state.running_crc && *state.running_crc != next) continue;
        trial[m] = state;
        pick[m] = c;
        if (self(self, m + 1, next)) return true;
      }
      trial[m] = states_[m];
      return false;
    };
    if (!search(search, 1, 0)) return false;
    const bool at_places = !set_recovery_.empty();
    std::int64_t place = 0;
    progress_line unshown;
    for (unsigned m = 1; m <= part_count(); ++m) {
      const int block = static_cast<int>(m) - 1;
      const std::int64_t here = at_places ? layout_.offset(block) : place;
      place += states_[m].length;
      if (pick[m] == 0) continue;
      block_state state = unread_block(m);
      read_block_from(*choices[m][pick[m]].source, m,
                      {writing_ ? &temp_.handle() : nullptr, here}, state,
                      unshown);
      states_[m] = std::move(state);
    }
    return whole_holds(states_);
  }

  // Whether every part may be whole by its own CRC, whatever the table of
  // the recovery parts said of its slices: read whole with its own CRC
  // holding, or held by a file not yet read whole (whose slices others
  // gave) that is not known to fail its own CRC.
  bool whole_by_their_own_crcs() const {
    for (unsigned m = 1; m <= part_count(); ++m) {
      if (!states_[m].new_style) return false;
      if (states_[m].whole_intact) continue;
      const bool may_hold = std::any_of(
          blocks_[m].begin(), blocks_[m].end(), [](const block_source& src) {
            return src.file->new_style() && !src.file->damaged &&
                   !src.file->data_unreadable &&
                   !(src.file->data_read && !src.file->own_crc_held);
          });
      if (!may_hold) return false;
    }
    return true;
  }

  // Whether the CRC-32 of the file so far that every part carries is that
  // of the blocks up to its end: a chain no part of another version fits.
  bool chain_holds() const {
    std::uint32_t so_far = 0;
    for (unsigned m = 1; m <= part_count(); ++m) {
      so_far = crc32_combine(
          so_far, block_crc(states_[m], layout_, static_cast<int>(m) - 1),
          static_cast<std::uint64_t>(block_length(m)));
      if (!states_[m].running_crc || *states_[m].running_crc != so_far)
        return false;
    }
    return true;
  }

  // Recovery parts never cost a part: where their table refuses parts
  // whose own CRCs hold (recovery parts damaged behind a sound table, or
  // of another version), the parts are read again by their own CRCs, and
  // where their chain holds the file is whole without them. Otherwise the
  // table is taken up again for the rebuild.
  void read_without_table() {
    const std::vector<std::uint32_t>* table = table_;
    const block_layout layout = layout_;
    table_ = nullptr;
    layout_ = whole_block_layout(static_cast<int>(part_count()),
                                 reference_.key.split_size,
                                 reference_.key.total_length);
    read_blocks();
    if (all_whole(part_count()) && (chain_holds() || read_other_files()))
      finish_whole();
    table_ = table;
    layout_ = layout;
    read_blocks();
  }

  // Every part was there and sound, and the whole-file CRC holds.
  [[noreturn]] void finish_whole() {
    tally_.whole_crc = whole_crc(states_);
    for (unsigned m = 1; m <= part_count(); ++m) written_ += block_length(m);
    finish_file();
  }

  // The set is rebuilt from its recovery parts: from those of the whole-file
  // CRC decided first, then from the recovery parts of another one.
  [[noreturn]] void rebuild() {
    const std::vector<std::vector<recovery_file*>> groups =
        recovery_groups(survey_, reference_, set_recovery_);
    unsigned needed = 0;
    bool refuted = false;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      if (g > 0) take_up_group(groups[g]);
      const rebuild_scene scene{writing_ ? &temp_.handle() : nullptr,
                                layout_,
                                table_,
                                reference_.whole_file_crc,
                                part_count(),
                                run_.threads,
                                run_.progress};
      const std::vector<recovery_file*> suspects = tally_.suspects;
      tally_ = {};
      tally_.suspects = suspects;
      switch (rebuild_from(scene, set_recovery_, states_, tally_)) {
        case rebuild_outcome::done:
          written_ = reference_.key.total_length;
          finish_file();
        case rebuild_outcome::write_failed:
          stop(ending::cannot_write_temporary, temp_.temp_name());
        case rebuild_outcome::refuted:
          refuted = true;
          break;
        case rebuild_outcome::short_of_parts:
          break;
      }
      if (g == 0) needed = tally_.short_by;
    }
    if (groups.size() > 1) take_up_group(groups.front());
    if (refuted && needed == 0) wrong_rebuild();
    parts_needed_ = std::max(needed, 1u);
    report_failure();
  }

  // Makes group the set's recovery parts and reads the data again against
  // its slice table.
  void take_up_group(const std::vector<recovery_file*>& group) {
    set_recovery_ = group;
    reference_.whole_file_crc = group.front()->header.whole_file_crc;
    choose_layout();
    // Where the recovery parts first decided on could make nothing, the
    // set was only checked: these may.
    if (!writing_ && can_rebuild()) start_writing();
    read_blocks();
  }

  [[noreturn]] void wrong_rebuild() {
    give_up();
    temp_.discard();
    run_.report.end(ending::whole_crc_wrong);
  }

  // A file of the set whose data the rebuild did not read whole (another
  // spelling of a part read before it, or one whose slices others gave)
  // is read whole before it goes: it may hold another version's data.
  // Its bytes are no part of the run's progress.
  void read_unread_sources() {
    progress_line unshown;
    for (unsigned m = 1; m <= part_count(); ++m)
      for (const block_source& src : blocks_[m]) {
        examined_part& p = *src.file;
        if (p.data_read || p.data_unreadable) continue;
        block_state state(layout_.slice_count);
        if (p.new_style())
          read_new_block(p, src.data_offset, static_cast<int>(m) - 1, layout_,
                         {}, {}, part_buffer_, state, unshown);
        else
          read_old_block(p, src.data_offset, {}, part_buffer_, state, unshown);
      }
  }

  set_fates fates_for(bool rebuilt) const {
    const set_outcome outcome{
        survey_,          reference_, set_recovery_,   blocks_,         states_,
        layout_,          used_,      tally_.used,     tally_.suspects, keep(),
        named_by_others_, rebuilt,    tally_.whole_crc};
    return decide_fates(outcome);
  }

  [[noreturn]] void report_failure() {
    give_up();
    temp_.discard();
    set_fates fates = fates_for(false);
    survey_.release_files();
    carry_out(run_.files, fates, false, run_.threads);
    show_notes(run_.report, fates, survey_, location_, false);
    part_status_table status{};
    for (unsigned m = 1; m <= part_count(); ++m) {
      if (states_.size() > m && states_[m].complete()) continue;
      bool damaged = false;
      for (const block_source& src : blocks_[m])
        damaged = damaged || src.file->damaged;
      status[0] = 1;
      status[m] = damaged ? PART_BAD_CRC : PART_MISSING;
    }
    reporter& report = run_.report;
    report.messages.msg_arg1 = target_name_;
    report.show(note::parts_to_fetch);
    show_part_list(report, status, part_count());
    if (parts_needed_ > 0) show_recovery_request(fates);
    report.end(ending::parts_missing);
  }

  // How many more parts the set needs, and which recovery parts would be
  // new to this receiver.
  void show_recovery_request(const set_fates& fates) {
    const recovery_request request = request_for(
        reference_.key, parts_needed_, held_recovery(fates, set_recovery_));
    reporter& report = run_.report;
    report.messages.msg_arg1 = std::to_string(parts_needed_);
    if (request.numbers.empty()) {
      report.show(note::parts_needed);
      return;
    }
    report.messages.msg_arg2 = request.range;
    report.messages.msg_arg3 = request.command;
    report.show(note::parts_or_recovery_needed);
  }

  [[noreturn]] void finish_file() {
    // The time is set on the file this run wrote, and reaches the disk with
    // its data before the file takes its name.
    if (!s_.has(OPT_NODATE) &&
        set_filetime(temp_.handle(), dos_time_,
                     reference_.key.timestamp_text) != filetime_result::ok) {
      run_.report.messages.msg_arg1 = target_path_;
      run_.report.show(note::timestamp_not_set);
    }
    const std::optional<file_identity> rebuilt_id = temp_.handle().identity();
    read_unread_sources();
    set_fates fates = fates_for(true);

    // The rename replaces a file of the target name in one step, so that
    // at every moment either the old file or the complete new one is there.
    // The parts go only once the new name is on the disk: after a power
    // loss there must be the parts or the file, never neither. The files
    // read are closed first: Windows replaces no file that is open, and
    // the rebuilt file may take a part's name. The lock stays to the end,
    // so that a run that waited for it finds the set as this one leaves it.
    survey_.release_files();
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

    if (keep())
      move_first_companion(run_.files, location_, target_path_, rebuilt_id);
    if (name_stored) {
      carry_out(run_.files, fates, true, run_.threads);
      if (keep())
        for (unsigned j = 1; j <= part_count(); ++j)
          remove_companion(run_.files, location_, j, rebuilt_id);
    }
    show_notes(run_.report, fates, survey_, location_, true);
    reporter& report = run_.report;
    if (tally_.rebuilt > 0) {
      report.messages.msg_arg1 = std::to_string(tally_.rebuilt);
      report.show(note::parts_rebuilt);
    }
    std::vector<std::string> not_erased;
    for (const file_fate& ff : fates.files)
      if (ff.failed) not_erased.push_back(ff.found().shown_path);
    if (name_stored)
      for (std::string& unseen : unseen_files(run_.files, location_, survey_,
                                              part_count(), rebuilt_id))
        not_erased.push_back(std::move(unseen));
    report.messages.msg_arg1 = target_path_;
    report.messages.msg_arg2 = std::to_string(written_);
    if (name_stored && not_erased.empty()) report.end(ending::combined);
    report.show(note::recombined);
    if (!name_stored) report.end(ending::combined_not_durable, target_path_);
    for (const std::string& part : not_erased) {
      report.messages.msg_arg1 = part;
      report.show(note::cannot_erase);
    }
    report.end(ending::combined_parts_left);
  }

  run_services& run_;
  const settings& s_;
  part_set_location location_;
  std::string parts_dir_;
  std::unique_ptr<file> lock_;  // part 1 or a recovery part, to the end
  set_survey survey_;

  set_reference reference_;
  std::vector<recovery_file*> set_recovery_;
  bool named_by_others_ = false;  // not part 1 but the others named the set
  bool final_attempt_ = true;     // whether a failure ends the run
  bool started_ = false;          // message 107 shown
  block_layout layout_;
  const std::vector<std::uint32_t>* table_ = nullptr;

  std::vector<std::vector<block_source>> blocks_;  // by part number
  std::vector<examined_part*> used_;               // parts whose data was read
  std::vector<block_state> states_;
  rebuild_tally tally_;

  std::string target_name_;  // as the failure report names it
  std::string target_path_;  // where the file is rebuilt
  std::string temp_preferred_;
  page_buffer part_buffer_{stream_buffer_size};
  page_buffer temp_buffer_{stream_buffer_size};
  staged_file temp_;
  bool writing_ = false;
  std::int64_t written_back_ = 0;  // bytes from the start sent to the disk
  std::uint32_t dos_time_ = 0;
  std::int64_t written_ = 0;
  unsigned parts_needed_ = 0;
};

}  // namespace

void combine_parts(run_services& run, const settings& s,
                   const part_set_location& location) {
  set_combiner combiner(run, s, location);
  combiner.run_all();
}

}  // namespace qx
