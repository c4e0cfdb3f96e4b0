#include "combine/combine_parts.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "combine/block_chain.h"
#include "combine/block_sources.h"
#include "combine/chain_search.h"
#include "combine/file_fates.h"
#include "combine/first_part_check.h"
#include "combine/rebuild_attempts.h"
#include "combine/rebuilt_file.h"
#include "combine/recovery_set.h"
#include "combine/set_choice.h"
#include "combine/set_ends.h"
#include "combine/set_part.h"
#include "combine/set_reader.h"
#include "combine/set_survey.h"
#include "files/filetime.h"
#include "files/path_parts.h"
#include "format/part_file.h"

namespace qx {
namespace {

// A combine: every file of the set's names is looked at first (set_survey),
// the set is decided by what the files agree on (set_choice), the files
// that hold each part are chosen (block_sources) and their data read into
// the file being rebuilt (set_reader), lost slices are rebuilt from the
// recovery parts (rebuild_attempts), and only then is each file removed,
// erased or kept (file_fates, set_ends).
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
    refuse_first_part(run_.files, run_.report,
                      {survey_, reference_, !set_recovery_.empty(),
                       named_by_others_, keep(), first_part_shown()});
    attempt();
  }

 private:
  // Thrown by a try that did not rebuild the file, when others follow.
  struct attempt_failed {};

  [[noreturn]] void attempt() {
    parts_ = assign_blocks(survey_, reference_, set_recovery_);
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
    file_.discard();
    parts_.clear();
    reader_.forget_used();
    tally_ = {};
    dos_time_ = 0;
    survey_.forget_data();
  }

  bool keep() const { return s_.has(OPT_KEEP); }
  unsigned part_count() const { return reference_.part_count; }

  [[noreturn]] void stop(ending e, const std::string& arg) {
    file_.discard();
    run_.report.end(e, arg);
  }

  std::string first_part_shown() const {
    return location_.shown_base + upper_part_file_suffix(1);
  }

  // The whole-file CRC that recovery parts of the set name, if any.
  std::optional<std::uint32_t> named_whole_crc() const {
    if (set_recovery_.empty()) return std::nullopt;
    return reference_.whole_file_crc;
  }

  set_target target() { return {file_.out(), !set_recovery_.empty()}; }

  // ---- Which set ---------------------------------------------------------

  // Makes the set this try rebuilds, with its recovery parts and the
  // slices of its code.
  void take_up_set(const set_reference& set) {
    reference_ = set;
    set_recovery_ = recovery_of(survey_, reference_);
    named_by_others_ =
        !reference_.old_style && named_by_others(survey_, reference_.key);
    layout_ = layout_for(reference_, set_recovery_);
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

  bool can_rebuild() const {
    return could_rebuild(parts_, set_recovery_, layout_.blocks,
                         layout_.table != nullptr, part_count());
  }

  void start_writing() {
    if (!file_.create(run_.files, names_))
      stop(ending::cannot_write_temporary, file_.temp_name());
  }

  void start() {
    const std::string header_name = reference_.old_style
                                        ? *survey_.first_part()->old_name
                                        : reference_.key.file_name;
    names_ =
        names_of_rebuilt(run_.files, s_, location_, parts_dir_, header_name);
    // A set that no recovery part can make whole is only checked: nothing
    // is written where nothing can come of it.
    if (set_recovery_.empty() || can_rebuild()) start_writing();
    if (started_) return;
    started_ = true;
    run_.report.messages.msg_arg1 = run_named_by();
    run_.report.show(note::recombining);
  }

  // ---- Reading the parts -------------------------------------------------

  void read_blocks() {
    for (set_part& part : parts_)
      part.state = block_state(layout_.blocks.slice_count);
    const set_target to = target();
    std::int64_t place = 0;
    run_.progress.begin(progress_stage::checking,
                        bytes_to_read(layout_, parts_));
    for (unsigned m = 1; m <= part_count(); ++m) {
      if (set_recovery_.empty()) stop_at_a_stranger_in(m);
      const block_target here{
          to.out, to.at_layout_places
                      ? layout_.blocks.offset(static_cast<int>(m) - 1)
                      : place};
      if (reader_.read_part(layout_, m, parts_[m], here, run_.progress) ==
          block_io::write_failed)
        stop(ending::cannot_write_temporary, file_.temp_name());
      const block_state& state = parts_[m].state;
      place += state.length;
      if (file_.writing()) file_.start_write_back(here.place + state.length);
      if (m == part_count() && !state.new_style && all_whole(parts_, m))
        dos_time_ = state.old_time;
    }
  }

  // A later part whose magic line is wrong ends the run when it is met, as
  // it always has, unless another file holds the part; in a try of one of
  // several sets, it ends the try.
  void stop_at_a_stranger_in(unsigned m) {
    if (m == 1 || !parts_[m].sources.empty()) return;
    for (const auto& p : survey_.parts)
      if (p->slot == m && p->reading == part_reading::wrong_magic_line) {
        give_up();
        stop(ending::not_a_part_file, p->found.shown_path);
      }
  }

  // ---- The end -----------------------------------------------------------

  [[noreturn]] void finish() {
    const bool whole = all_whole(parts_, part_count());
    if (whole && (whole_holds(parts_, layout_.blocks, named_whole_crc()) ||
                  other_files_hold()))
      finish_whole();
    if (layout_.table != nullptr && whole_by_own_crcs(parts_))
      read_without_table();
    // Every part there, and the whole-file CRC decided on is not theirs:
    // recovery parts that name another one may yet hold up the file.
    if (whole && recovery_groups(survey_, reference_, set_recovery_).size() < 2)
      wrong_rebuild();
    if (set_recovery_.empty() && !whole) report_failure();
    rebuild();
  }

  // Whether a chain of other files of the parts makes the set's file; the
  // files chosen are then in place.
  bool other_files_hold() {
    switch (read_other_files(reader_, layout_, target(), named_whole_crc(),
                             parts_)) {
      case chain_found::yes:
        return true;
      case chain_found::no:
        return false;
      case chain_found::write_failed:
        break;
    }
    stop(ending::cannot_write_temporary, file_.temp_name());
  }

  // Recovery parts never cost a part: where their table refuses parts
  // whose own CRCs hold (recovery parts damaged behind a sound table, or
  // of another version), the parts are read again by their own CRCs, and
  // where their chain holds the file is whole without them. Otherwise the
  // table is taken up again for the rebuild.
  void read_without_table() {
    const set_layout tabled = layout_;
    layout_ = untabled_layout(reference_);
    read_blocks();
    if (all_whole(parts_, part_count()) &&
        (chain_holds(parts_, layout_.blocks) || other_files_hold()))
      finish_whole();
    layout_ = tabled;
    read_blocks();
  }

  // Every part was there and sound, and the whole-file CRC holds.
  [[noreturn]] void finish_whole() {
    tally_.whole_crc = whole_crc(parts_, layout_.blocks);
    std::int64_t written = 0;
    for (unsigned m = 1; m <= part_count(); ++m)
      written += block_length(parts_[m].state, layout_.blocks,
                              static_cast<int>(m) - 1);
    finish_file(written);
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
      const rebuild_scene scene{file_.out(),   layout_.blocks,
                                layout_.table, reference_.whole_file_crc,
                                part_count(),  run_.threads,
                                run_.progress};
      const std::vector<recovery_file*> suspects = tally_.suspects;
      tally_ = {};
      tally_.suspects = suspects;
      switch (rebuild_from(scene, set_recovery_, parts_, tally_)) {
        case rebuild_outcome::done:
          finish_file(reference_.key.total_length);
        case rebuild_outcome::write_failed:
          stop(ending::cannot_write_temporary, file_.temp_name());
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
    report_failure(std::max(needed, 1u));
  }

  // Makes group the set's recovery parts and reads the data again against
  // its slice table.
  void take_up_group(const std::vector<recovery_file*>& group) {
    set_recovery_ = group;
    reference_.whole_file_crc = group.front()->header.whole_file_crc;
    layout_ = layout_for(reference_, set_recovery_);
    // Where the recovery parts first decided on could make nothing, the
    // set was only checked: these may.
    if (!file_.writing() && can_rebuild()) start_writing();
    read_blocks();
  }

  [[noreturn]] void wrong_rebuild() {
    give_up();
    file_.discard();
    run_.report.end(ending::whole_crc_wrong);
  }

  set_fates fates_for(bool rebuilt) const {
    const set_outcome outcome{
        survey_,        reference_,       set_recovery_, parts_,
        layout_.blocks, reader_.used(),   tally_.used,   tally_.suspects,
        keep(),         named_by_others_, rebuilt,       tally_.whole_crc};
    return decide_fates(outcome);
  }

  [[noreturn]] void report_failure(unsigned parts_needed = 0) {
    give_up();
    file_.discard();
    set_fates fates = fates_for(false);
    end_missing(
        run_, location_, survey_, fates,
        {names_.name, parts_, parts_needed, reference_.key, set_recovery_});
  }

  [[noreturn]] void finish_file(std::int64_t written) {
    // The time is set on the file this run wrote, and reaches the disk with
    // its data before the file takes its name.
    if (!s_.has(OPT_NODATE) &&
        set_filetime(file_.handle(), dos_time_,
                     reference_.key.timestamp_text) != filetime_result::ok) {
      run_.report.messages.msg_arg1 = names_.path;
      run_.report.show(note::timestamp_not_set);
    }
    const std::optional<file_identity> rebuilt_id = file_.handle().identity();
    reader_.read_unread_sources(layout_, parts_);
    set_fates fates = fates_for(true);
    end_rebuilt(run_, location_, survey_, fates, file_,
                {names_.path, written, tally_.rebuilt, keep(), rebuilt_id,
                 part_count()});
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
  set_layout layout_;

  set_parts parts_;
  set_reader reader_;
  rebuild_tally tally_;
  std::uint32_t dos_time_ = 0;

  rebuilt_names names_;
  rebuilt_file file_;
};

}  // namespace

void combine_parts(run_services& run, const settings& s,
                   const part_set_location& location) {
  set_combiner combiner(run, s, location);
  combiner.run_all();
}

}  // namespace qx
