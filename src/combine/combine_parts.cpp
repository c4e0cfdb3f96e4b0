#include "combine/combine_parts.h"

#include <memory>
#include <optional>
#include <vector>

#include "combine/block_chain.h"
#include "combine/block_sources.h"
#include "combine/chain_search.h"
#include "combine/file_fates.h"
#include "combine/first_part_check.h"
#include "combine/group_rebuild.h"
#include "combine/rebuilt_file.h"
#include "combine/recovery_set.h"
#include "combine/set_choice.h"
#include "combine/set_ends.h"
#include "combine/set_survey.h"
#include "combine/set_try.h"
#include "files/filetime.h"
#include "files/path_parts.h"
#include "format/part_file.h"

namespace qx {
namespace {

// A combine: every file of the set's names is looked at first (set_survey),
// the set is decided by what the files agree on (set_choice), and each
// set worth a try is one set_try: the files that hold each part are chosen
// (block_sources) and their data read into the file being rebuilt
// (set_reader), lost slices are rebuilt from the recovery parts, group by
// group (group_rebuild, rebuild_attempts), and only then is each file
// removed, erased or kept (file_fates, set_ends).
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
    if (choice.decided) try_.take_up_set(survey_, *choice.decided);
    // Where another set beside the one decided could be rebuilt from its
    // own files, it is tried before the run gives up on the first: the
    // decision may have gone to strangers that tied with the set. A part 1
    // that cannot serve the set decided ends the run only after that.
    if (!choice.alternatives.empty()) {
      final_attempt_ = false;
      try_set();
      for (const set_reference& other : choice.alternatives) {
        reset();
        try_.take_up_set(survey_, other);
        try_set();
      }
      reset();
      try_.take_up_set(survey_, *choice.decided);
      final_attempt_ = true;
    }
    refuse_first_part(run_.files, run_.report,
                      {survey_, try_.reference, !try_.recovery.empty(),
                       try_.named_by_others, keep(), first_part_shown()});
    attempt();
  }

 private:
  // Thrown by a try that did not rebuild the file, when others follow.
  struct attempt_failed {};

  [[noreturn]] void attempt() {
    try_.parts = assign_blocks(survey_, try_.reference, try_.recovery);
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
    try_.reset();
    survey_.forget_data();
  }

  bool keep() const { return s_.has(OPT_KEEP); }
  unsigned part_count() const { return try_.part_count(); }

  [[noreturn]] void stop(ending e, const std::string& arg) {
    file_.discard();
    run_.report.end(e, arg);
  }

  std::string first_part_shown() const {
    return location_.shown_base + upper_part_file_suffix(1);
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

  void start_writing() {
    if (!file_.create(run_.files, names_))
      stop(ending::cannot_write_temporary, file_.temp_name());
  }

  void start() {
    const std::string header_name = try_.reference.old_style
                                        ? *survey_.first_part()->old_name
                                        : try_.reference.key.file_name;
    names_ =
        names_of_rebuilt(run_.files, s_, location_, parts_dir_, header_name);
    // A set that no recovery part can make whole is only checked: nothing
    // is written where nothing can come of it.
    if (try_.recovery.empty() || try_.can_rebuild()) start_writing();
    if (started_) return;
    started_ = true;
    run_.report.messages.msg_arg1 = run_named_by();
    run_.report.show(note::recombining);
  }

  // ---- Reading the parts -------------------------------------------------

  void read_blocks() {
    const blocks_read read = try_.read_blocks(file_, survey_, run_.progress);
    // A later part whose magic line is wrong ends the run when it is met, as
    // it always has, unless another file holds the part; in a try of one of
    // several sets, it ends the try.
    if (read.stranger != nullptr) {
      give_up();
      stop(ending::not_a_part_file, read.stranger->found.shown_path);
    }
    if (read.io == block_io::write_failed)
      stop(ending::cannot_write_temporary, file_.temp_name());
  }

  // ---- The end -----------------------------------------------------------

  [[noreturn]] void finish() {
    const bool whole = all_whole(try_.parts, part_count());
    if (whole &&
        (whole_holds(try_.parts, try_.layout.blocks, try_.named_whole_crc()) ||
         other_files_hold()))
      finish_whole();
    if (try_.layout.table != nullptr && whole_by_own_crcs(try_.parts))
      read_without_table();
    // Every part there, and the whole-file CRC decided on is not theirs:
    // recovery parts that name another one may yet hold up the file.
    if (whole &&
        recovery_groups(survey_, try_.reference, try_.recovery).size() < 2)
      wrong_rebuild();
    if (try_.recovery.empty() && !whole) report_failure();
    rebuild();
  }

  // Whether a chain of other files of the parts makes the set's file; the
  // files chosen are then in place.
  bool other_files_hold() {
    const chain_found found =
        read_other_files(try_.reader, try_.layout, try_.target(file_.out()),
                         try_.named_whole_crc(), try_.parts);
    if (found == chain_found::write_failed)
      stop(ending::cannot_write_temporary, file_.temp_name());
    return found == chain_found::yes;
  }

  // Recovery parts never cost a part: where their table refuses parts
  // whose own CRCs hold (recovery parts damaged behind a sound table, or
  // of another version), the parts are read again by their own CRCs, and
  // where their chain holds the file is whole without them. Otherwise the
  // table is taken up again for the rebuild.
  void read_without_table() {
    const set_layout tabled = try_.layout;
    try_.layout = untabled_layout(try_.reference);
    read_blocks();
    if (all_whole(try_.parts, part_count()) &&
        (chain_holds(try_.parts, try_.layout.blocks) || other_files_hold()))
      finish_whole();
    try_.layout = tabled;
    read_blocks();
  }

  // Every part was there and sound, and the whole-file CRC holds.
  [[noreturn]] void finish_whole() {
    try_.tally.whole_crc = whole_crc(try_.parts, try_.layout.blocks);
    finish_file(try_.blocks_length());
  }

  // The set is rebuilt from its recovery parts: from those of the whole-file
  // CRC decided first, then from the recovery parts of another one.
  [[noreturn]] void rebuild() {
    const group_rebuild result =
        rebuild_by_groups(try_, survey_, file_, run_.threads, run_.progress,
                          [this](const std::vector<recovery_file*>& group) {
                            take_up_group(group);
                          });
    if (result.outcome == rebuild_outcome::done)
      finish_file(try_.reference.key.total_length);
    if (result.outcome == rebuild_outcome::write_failed)
      stop(ending::cannot_write_temporary, file_.temp_name());
    if (result.outcome == rebuild_outcome::refuted) wrong_rebuild();
    report_failure(result.needed);
  }

  // Makes group the set's recovery parts and reads the data again against
  // its slice table.
  void take_up_group(const std::vector<recovery_file*>& group) {
    try_.take_up_group(group);
    // Where the recovery parts first decided on could make nothing, the
    // set was only checked: these may.
    if (!file_.writing() && try_.can_rebuild()) start_writing();
    read_blocks();
  }

  [[noreturn]] void wrong_rebuild() {
    give_up();
    file_.discard();
    run_.report.end(ending::whole_crc_wrong);
  }

  set_fates fates_for(bool rebuilt) const {
    return decide_fates(try_.outcome(survey_, keep(), rebuilt));
  }

  [[noreturn]] void report_failure(unsigned parts_needed = 0) {
    give_up();
    file_.discard();
    set_fates fates = fates_for(false);
    end_missing(run_, location_, survey_, fates,
                {names_.name, try_.parts, parts_needed, try_.reference.key,
                 try_.recovery});
  }

  [[noreturn]] void finish_file(std::int64_t written) {
    // The time is set on the file this run wrote, and reaches the disk with
    // its data before the file takes its name.
    if (!s_.has(OPT_NODATE) &&
        set_filetime(file_.handle(), try_.dos_time,
                     try_.reference.key.timestamp_text) !=
            filetime_result::ok) {
      run_.report.messages.msg_arg1 = names_.path;
      run_.report.show(note::timestamp_not_set);
    }
    const std::optional<file_identity> rebuilt_id = file_.handle().identity();
    try_.reader.read_unread_sources(try_.layout, try_.parts);
    set_fates fates = fates_for(true);
    end_rebuilt(run_, location_, survey_, fates, file_,
                {names_.path, written, try_.tally.rebuilt, keep(), rebuilt_id,
                 part_count()});
  }

  run_services& run_;
  const settings& s_;
  part_set_location location_;
  std::string parts_dir_;
  std::unique_ptr<file> lock_;  // part 1 or a recovery part, to the end
  set_survey survey_;

  set_try try_;
  bool final_attempt_ = true;  // whether a failure ends the run
  bool started_ = false;       // message 107 shown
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
