#include "combine/combine_parts.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "combine/block_layout.h"
#include "combine/block_reading.h"
#include "combine/companions.h"
#include "combine/examined_part.h"
#include "combine/lost_part_rebuild.h"
#include "combine/part_removal.h"
#include "combine/part_status.h"
#include "combine/recovery_request.h"
#include "combine/recovery_set.h"
#include "combine/set_agreement.h"
#include "combine/set_directory.h"
#include "combine/target_name.h"
#include "files/filetime.h"
#include "files/identity.h"
#include "files/path_parts.h"
#include "files/staged_file.h"
#include "files/streams.h"
#include "format/crc.h"
#include "format/erasure_code.h"
#include "format/part_file.h"
#include "format/part_reader.h"

namespace qx {
namespace {

// How often the file that locks the set is looked up again when another
// run changed the set while this one waited for it.
constexpr int lock_attempts = 10;

// What the run says of a file it did not use as a part of the set, or used
// under another name.
enum file_note : int {
  note_damaged_erased = 28,
  note_damaged_kept = 29,
  note_foreign_kept = 30,
  note_unreadable_kept = 31,
  note_used_as = 32,
  note_no_part_kept = 33,
  note_unlisted_directory = 34,
};

// A file of the directory as the end of the run leaves it.
enum class fate {
  untouched,  // none of the set's business, or a part that stays as it is
  remove,     // of the set: goes once the file is rebuilt
  erase,      // damaged, or (as parts always were) a stranger: goes anyway
  keep,       // kept on purpose, named with a note
};

// One data block's files, best first.
struct block_source {
  examined_part* file = nullptr;
  std::int64_t data_offset = 0;
  bool misnamed = false;
};

class set_combiner {
 public:
  set_combiner(run_services& run, const settings& s,
               const part_set_location& location)
      : run_(run), s_(s), location_(location), directory_(run.files, location) {
    path_parts opened = split_path_uncut(location.open_base);
    parts_dir_ = opened.drive + opened.dir;
  }

  [[noreturn]] void run_all() {
    lock_set();
    survey();
    decide();
    // Where another set beside the one decided could be rebuilt from its
    // own files, it is tried before the run gives up on the first: the
    // decision may have gone to strangers that tied with the set.
    if (!alternatives_.empty()) {
      const set_reference decided = reference_;
      const std::vector<recovery_file*> decided_recovery = set_recovery_;
      final_attempt_ = false;
      try_set();
      for (const set_reference& other : alternatives_) {
        reset();
        take_up_set(other);
        try_set();
      }
      reset();
      reference_ = decided;
      set_recovery_ = decided_recovery;
      named_by_others_ = named_by_others(reference_.key);
      choose_layout();
      final_attempt_ = true;
    }
    attempt();
  }

 private:
  // What the set is as the files agree.
  struct set_reference {
    bool old_style = false;  // an old-style part 1 says only the count
    set_key key;
    unsigned part_count = 0;
    std::optional<std::uint32_t> whole_file_crc;  // its recovery parts'
  };

  // Thrown by a try that did not rebuild the file, when others follow.
  struct attempt_failed {};

  [[noreturn]] void attempt() {
    assign_blocks();
    start();
    read_blocks();
    finish();
  }

  // A try that fails leaves everything as it was, for the next one.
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
    ranks_.clear();
    used_.clear();
    states_.clear();
    fates_.clear();
    misnamed_.clear();
    misnamed_recovery_.clear();
    used_recovery_.clear();
    suspects_.clear();
    parts_needed_ = rebuilt_ = 0;
    written_ = written_back_ = 0;
    whole_crc_ = dos_time_ = 0;
    for (recovery_file& r : recovery_) {
      r.data_checked = r.data_unreadable = r.whole_holds = false;
      r.slice_intact.clear();
    }
    for (auto& p : examined_) {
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

  // ---- The set's lock ----------------------------------------------------

  // Part 1, or where it is gone the first recovery part, stays open and
  // locked to the end of the run, so that a second combine of the set
  // waits for this one; once it holds the lock it takes up the set as this
  // one left it.
  void lock_set() {
    for (int attempt = 0; attempt < lock_attempts; ++attempt) {
      set_directory looking(run_.files, location_);
      std::optional<found_file> target = lock_target(looking);
      if (!target) stop(ending::first_part_missing, first_part_shown());
      lock_ = run_.files.open_read(target->open_path);
      if (!lock_) stop(ending::first_part_missing, first_part_shown());
      std::optional<file_identity> id = lock_->identity();
      if (!lock_->lock() || still_names(run_.files, target->open_path, id))
        return;
    }
  }

  static std::optional<found_file> lock_target(set_directory& looking) {
    std::vector<found_file> first =
        looking.find(part_file_suffix(1), upper_part_file_suffix(1));
    if (!first.empty()) return first.front();
    for (unsigned j = 1; j <= max_recovery_blocks; ++j) {
      std::vector<found_file> r =
          looking.find(recovery_file_suffix(j), upper_recovery_file_suffix(j));
      if (!r.empty()) return r.front();
    }
    return std::nullopt;
  }

  // ---- What is there -----------------------------------------------------

  void examine_slot(unsigned k) {
    for (const found_file& f :
         directory_.find(part_file_suffix(k), upper_part_file_suffix(k)))
      examined_.push_back(std::make_unique<examined_part>(
          examine_part(run_.files, f, k, prefill_)));
    // A later header is read over part 1's values, so that a line it lacks
    // keeps part 1's.
    if (k == 1)
      if (const examined_part* first = first_part();
          first != nullptr && first->accepted() && first->new_style())
        prefill_ = first->header, first_accepted_ = first;
  }

  unsigned count_named() const {
    unsigned count = 0;
    for (const auto& p : examined_)
      if (p->accepted() && p->new_style() && describes_a_set(p->header))
        count = std::max(count, p->header.part_count);
    for (const recovery_file& r : recovery_)
      if (r.accepted()) count = std::max(count, r.header.part_count);
    if (const examined_part* first = first_part();
        first != nullptr && first->accepted() && !first->new_style() &&
        first->old.part_count > 0)
      count = std::max(count, static_cast<unsigned>(first->old.part_count));
    return count;
  }

  // The first file found in part k's place.
  examined_part* slot_file(unsigned k) const {
    for (const auto& p : examined_)
      if (p->slot == k) return p.get();
    return nullptr;
  }

  // The file that speaks for part 1 where several spellings hold one: a
  // header that names a set before one that does not, before a damaged
  // one, before the rest.
  examined_part* first_part() const {
    auto rank = [](const examined_part& p) {
      if (p.accepted() && (!p.new_style() || describes_a_set(p.header)))
        return 0;
      if (p.accepted()) return 1;
      if (p.reading == part_reading::damaged_header) return 2;
      return 3;
    };
    examined_part* best = nullptr;
    for (const auto& p : examined_)
      if (p->slot == 1 && (best == nullptr || rank(*p) < rank(*best)))
        best = p.get();
    return best;
  }

  // Every file in the places of parts and recovery parts, their headers
  // read: the places of parts as far as any header's count reaches.
  void survey() {
    examine_slot(1);
    for (unsigned j = 1; j <= max_recovery_blocks; ++j)
      for (const found_file& f : directory_.find(
               recovery_file_suffix(j), upper_recovery_file_suffix(j))) {
        recovery_seen_[j] = true;
        if (std::optional<recovery_file> r = examine_recovery(run_.files, f, j))
          recovery_.push_back(std::move(*r));
      }
    // Where part 1 names no set, part 2 may.
    unsigned probed = 1;
    if (count_named() == 0) {
      examine_slot(2);
      probed = 2;
    }
    for (unsigned count = count_named(); count > probed;
         count = count_named()) {
      for (unsigned k = probed + 1; k <= count; ++k) examine_slot(k);
      probed = count;
    }
  }

  // ---- Which set ---------------------------------------------------------

  void decide() {
    std::vector<witness> witnesses;
    for (const auto& p : examined_)
      if (p->accepted() && p->new_style() && describes_a_set(p->header))
        witnesses.push_back({key_of(p->header), p->claimed_whole_crc, false,
                             p.get() == first_accepted_});
    for (const recovery_file& r : recovery_)
      if (r.accepted())
        witnesses.push_back({key_of(header_as_parts_read(r.header)),
                             r.header.whole_file_crc, true, false});
    const set_decision d = decide_set(witnesses);
    if (first_accepted_ != nullptr && !describes_a_set(first_accepted_->header))
      first_accepted_ = nullptr;

    const examined_part* first = first_part();
    const bool old_first =
        first != nullptr && first->accepted() && !first->new_style();
    if (old_first) {
      // An old-style part 1 says the count, and that is all its set says.
      reference_.old_style = true;
      reference_.part_count = static_cast<unsigned>(first->old.part_count);
    } else if (d.key) {
      reference_.key = *d.key;
      reference_.part_count = d.key->part_count;
      reference_.whole_file_crc = d.whole_file_crc;
    }
    if (!old_first && d.key) take_up_set(reference_);
    refuse_first_part(first);
    choose_layout();
    if (!old_first && d.key) find_alternatives(witnesses);
  }

  // Makes the set of key and whole-file CRC the one this try rebuilds.
  void take_up_set(const set_reference& set) {
    reference_ = set;
    set_recovery_.clear();
    for (recovery_file& r : recovery_)
      if (r.accepted() &&
          key_of(header_as_parts_read(r.header)) == reference_.key &&
          r.header.whole_file_crc == reference_.whole_file_crc)
        set_recovery_.push_back(&r);
    named_by_others_ = named_by_others(reference_.key);
    choose_layout();
  }

  // Whether files other than part 1 named the set: part 1 names none, or
  // another.
  bool named_by_others(const set_key& key) const {
    return first_accepted_ == nullptr ||
           !(key_of(first_accepted_->header) == key);
  }

  // The other sets that the witnesses name and whose own files, data
  // parts and recovery parts of distinct numbers, are enough to rebuild
  // them, most witnessed first.
  void find_alternatives(const std::vector<witness>& witnesses) {
    constexpr std::size_t most_alternatives = 3;
    std::vector<std::pair<set_key, std::size_t>> keys;
    for (const witness& w : witnesses) {
      if (w.key == reference_.key) continue;
      auto at = std::find_if(keys.begin(), keys.end(),
                             [&](const auto& k) { return k.first == w.key; });
      if (at == keys.end())
        keys.emplace_back(w.key, 1);
      else
        ++at->second;
    }
    std::stable_sort(
        keys.begin(), keys.end(),
        [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [key, votes] : keys) {
      if (alternatives_.size() == most_alternatives) break;
      std::vector<unsigned> data, recovered;
      for (const auto& p : examined_)
        if (p->accepted() && p->new_style() && describes_a_set(p->header) &&
            key_of(p->header) == key &&
            std::find(data.begin(), data.end(), p->header.part_number) ==
                data.end())
          data.push_back(p->header.part_number);
      std::vector<witness> of_key;
      for (const witness& w : witnesses)
        if (w.key == key) of_key.push_back(w);
      const set_decision d = decide_set(of_key);
      for (const recovery_file& r : recovery_)
        if (r.accepted() && key_of(header_as_parts_read(r.header)) == key &&
            r.header.whole_file_crc == d.whole_file_crc &&
            std::find(recovered.begin(), recovered.end(), r.number()) ==
                recovered.end())
          recovered.push_back(r.number());
      if (data.size() + recovered.size() < key.part_count) continue;
      alternatives_.push_back({false, key, key.part_count, d.whole_file_crc});
    }
  }

  // Without recovery parts of the set, or later parts that name it, part
  // 1 must be a part whose header names a set: the run ends where it is
  // not, as it always has.
  void refuse_first_part(const examined_part* first) {
    if (!set_recovery_.empty()) return;
    if (first == nullptr || first->reading == part_reading::unreadable)
      stop(ending::first_part_missing, first_part_shown());
    switch (first->reading) {
      case part_reading::not_a_part:
      case part_reading::wrong_magic_line:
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
    if (first->old.part_number != 1 || first->old.part_count <= 0 ||
        !first->old_name)
      stop(ending::not_a_part_file, first->found.shown_path);
  }

  // ---- Which file holds which part ---------------------------------------

  void assign_blocks() {
    blocks_.assign(part_count() + 1, {});
    const bool recovery = !set_recovery_.empty();
    for (auto& owned : examined_) {
      examined_part& p = *owned;
      int rank = -1;
      unsigned block = 0;
      std::int64_t offset = p.data_offset;
      if (p.accepted() && p.new_style() && !reference_.old_style &&
          describes_a_set(p.header) && key_of(p.header) == reference_.key &&
          p.header.part_number >= 1 && p.header.part_number <= part_count()) {
        block = p.header.part_number;
        rank = block == p.slot ? 0 : 1;
      } else if (p.accepted() && !p.new_style() && !recovery &&
                 p.old.part_count == static_cast<int>(part_count()) &&
                 p.old.part_number >= 1 &&
                 p.old.part_number <= static_cast<int>(part_count())) {
        block = static_cast<unsigned>(p.old.part_number);
        rank = block == p.slot ? 0 : 1;
        if (block == 1) {
          if (!p.old_name) rank = -1;
          offset = p.old_name_end;
        }
        if (p.old.part_count > 0 && offset < 0) rank = -1;
      } else if (p.reading == part_reading::damaged_header &&
                 !reference_.old_style && p.slot <= part_count() &&
                 !cut_in_header(p)) {
        // Its data is where a header of the set's values ends.
        block = p.slot;
        rank = 2;
        offset = header_length();
      }
      if (rank < 0) continue;
      blocks_[block].push_back({&p, offset, rank == 1});
      ranks_[&p] = rank;
    }
    for (auto& b : blocks_)
      std::stable_sort(b.begin(), b.end(),
                       [&](const block_source& a, const block_source& c) {
                         return ranks_[a.file] < ranks_[c.file];
                       });
  }

  // A first part cut short inside its header is no part at all where
  // recovery parts rebuild part 1: it stays as it is.
  bool cut_in_header(const examined_part& p) const {
    return p.slot == 1 && !set_recovery_.empty() && p.size <= header_length();
  }

  // The bytes in front of the data of every part of the set: the header
  // of one that was read, or the one that the recovery parts' values give,
  // the number line the same in all.
  std::int64_t header_length() const {
    for (const auto& p : examined_)
      if (p->accepted() && p->new_style() && describes_a_set(p->header) &&
          key_of(p->header) == reference_.key)
        return p->data_offset;
    part_header h{1,
                  reference_.key.part_count,
                  reference_.key.split_size,
                  reference_.key.total_length,
                  reference_.key.file_name,
                  reference_.key.timestamp_text};
    if (!set_recovery_.empty()) {
      h.file_name = set_recovery_.front()->header.file_name;
      h.timestamp_text = set_recovery_.front()->header.timestamp_text;
    }
    return static_cast<std::int64_t>(part_header_bytes(h).size());
  }

  // ---- The rebuilt file --------------------------------------------------

  // The file in part 1's place names the run, or where none is, the file
  // that locks the set.
  std::string run_named_by() const {
    if (const examined_part* first = first_part())
      return first->found.shown_path;
    if (!recovery_.empty()) return recovery_.front().found.shown_path;
    return first_part_shown();
  }

  void name_target() {
    std::string header_name = reference_.key.file_name;
    if (reference_.old_style) header_name = *first_part()->old_name;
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
    temp_preferred_ = temporary_name_of(target_name_, text);
    if (same_dir) {
      target_path_ = parts_dir_ + target_path_;
      temp_preferred_ = parts_dir_ + temp_preferred_;
    }
  }

  // Whether, before anything is read, the files there could rebuild the
  // set at all: in every slice as many blocks as there are parts, counting
  // every file long enough to hold its share.
  bool could_rebuild() const {
    for (std::uint32_t s = 0; s < layout_.slice_count; ++s) {
      unsigned there = 0;
      for (unsigned m = 1; m <= part_count(); ++m) {
        const int block = static_cast<int>(m) - 1;
        const std::int64_t end =
            layout_.slice_begin(s) + layout_.slice_length(block, s);
        if (table_ != nullptr && layout_.slice_length(block, s) == 0) {
          ++there;
          continue;
        }
        for (const block_source& src : blocks_[m])
          if (src.file->size >= src.data_offset + end) {
            ++there;
            break;
          }
      }
      std::vector<unsigned> numbers;
      for (const recovery_file* r : set_recovery_)
        if (r->size >= r->data_offset + layout_.slice_begin(s) +
                           layout_.coded_slice_length(s) &&
            std::find(numbers.begin(), numbers.end(), r->number()) ==
                numbers.end())
          numbers.push_back(r->number());
      if (there + numbers.size() < part_count()) return false;
    }
    return true;
  }

  void start() {
    name_target();
    // A set that no recovery part can make whole is only checked: nothing
    // is written where nothing can come of it.
    writing_ = set_recovery_.empty() || could_rebuild();
    if (writing_ &&
        !temp_.create(run_.files, target_path_, temp_buffer_, temp_preferred_))
      stop(ending::cannot_write_temporary, temp_.temp_name());
    if (started_) return;
    started_ = true;
    run_.report.messages.msg_arg1 = run_named_by();
    run_.report.show(107);
  }

  // ---- Reading the parts -------------------------------------------------

  void read_blocks() {
    states_.assign(part_count() + 1, block_state(layout_.slice_count));
    // A slice past the end of the short last block holds nothing, and so
    // is always sound.
    for (std::uint32_t s = 0; s < layout_.slice_count; ++s)
      if (table_ != nullptr &&
          layout_.slice_length(static_cast<int>(part_count()) - 1, s) == 0)
        states_[part_count()].slice_intact[s] = true;
    const bool at_places = !set_recovery_.empty();
    std::int64_t place = 0;
    for (unsigned m = 1; m <= part_count(); ++m) {
      const int block = static_cast<int>(m) - 1;
      if (set_recovery_.empty()) stop_at_a_stranger_in(m);
      block_state& state = states_[m];
      const block_target target{writing_ ? &temp_.handle() : nullptr,
                                at_places ? layout_.offset(block) : place};
      for (block_source& src : blocks_[m]) {
        if (state.complete()) break;
        std::span<const std::uint32_t> table;
        if (table_ != nullptr)
          table = std::span(*table_).subspan(
              static_cast<std::size_t>(block) * layout_.slice_count,
              layout_.slice_count);
        const block_io io =
            src.file->new_style()
                ? read_new_block(*src.file, src.data_offset, block, layout_,
                                 table, target, part_buffer_, state)
                : read_old_block(*src.file, src.data_offset, target,
                                 part_buffer_, state);
        if (io == block_io::write_failed)
          stop(ending::cannot_write_temporary, temp_.temp_name());
        used_.push_back(src.file);
      }
      place += state.length;
      if (writing_) start_write_back(target.place + state.length);
      if (m == part_count() && !states_[m].new_style &&
          states_[m].whole_intact && all_whole(m))
        dos_time_ = states_[m].old_time;
    }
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
  // it always has, unless another file holds the part.
  void stop_at_a_stranger_in(unsigned m) {
    if (m == 1 || !blocks_[m].empty()) return;
    for (const auto& p : examined_)
      if (p->slot == m && p->reading == part_reading::wrong_magic_line)
        stop(ending::not_a_part_file, p->found.shown_path);
  }

  bool all_whole(unsigned upto) const {
    for (unsigned m = 1; m <= upto; ++m)
      if (!states_[m].whole_intact) return false;
    return true;
  }

  std::int64_t block_length(unsigned m) const {
    return states_[m].new_style ? layout_.length(static_cast<int>(m) - 1)
                                : states_[m].length;
  }

  // ---- The end -----------------------------------------------------------

  [[noreturn]] void finish() {
    if (all_whole(part_count())) finish_whole();
    if (set_recovery_.empty()) report_failure();
    rebuild();
  }

  // Every part was there and sound: the file is checked by the CRC-32 the
  // last part carries of the whole file, as it always was.
  [[noreturn]] void finish_whole() {
    std::uint32_t whole = 0;
    for (unsigned m = 1; m <= part_count(); ++m)
      whole = crc32_combine(
          whole, block_crc(states_[m], layout_, static_cast<int>(m) - 1),
          static_cast<std::uint64_t>(block_length(m)));
    const block_state& last = states_[part_count()];
    if (last.new_style && last.running_crc && whole != *last.running_crc)
      wrong_rebuild();
    whole_crc_ = whole;
    for (unsigned m = 1; m <= part_count(); ++m) written_ += block_length(m);
    finish_file();
  }

  // How a rebuild from one choice of recovery parts came out.
  enum class outcome { done, short_of_parts, wrong };

  // The set is rebuilt from its recovery parts. Where a choice of them
  // gives a file that its own CRCs refute (a recovery part forged, or of
  // another version under the same values), other choices are tried: the
  // recovery parts of another whole-file CRC, and those left when one or
  // two of them are passed over.
  [[noreturn]] void rebuild() {
    const std::vector<std::vector<recovery_file*>> groups = recovery_groups();
    unsigned needed = 0;
    bool refuted = false;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      if (g > 0) take_up_group(groups[g]);
      unsigned short_by = 0;
      switch (rebuild_from(short_by)) {
        case outcome::done:
          finish_file();
        case outcome::wrong:
          refuted = true;
          break;
        case outcome::short_of_parts:
          break;
      }
      if (g == 0) needed = short_by;
    }
    if (groups.size() > 1) take_up_group(groups.front());
    if (refuted && needed == 0) wrong_rebuild();
    parts_needed_ = std::max(needed, 1u);
    report_failure();
  }

  // The recovery parts of the set's key by whole-file CRC: the decided one
  // first, then the others, most parts first.
  std::vector<std::vector<recovery_file*>> recovery_groups() {
    std::vector<std::vector<recovery_file*>> groups{set_recovery_};
    for (recovery_file& r : recovery_) {
      if (!r.accepted() || reference_.old_style ||
          !(key_of(header_as_parts_read(r.header)) == reference_.key) ||
          r.header.whole_file_crc == reference_.whole_file_crc)
        continue;
      auto g = std::find_if(groups.begin() + 1, groups.end(), [&](auto& v) {
        return v.front()->header.whole_file_crc == r.header.whole_file_crc;
      });
      if (g == groups.end())
        groups.push_back({&r});
      else
        g->push_back(&r);
    }
    std::stable_sort(
        groups.begin() + 1, groups.end(),
        [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return groups;
  }

  // Makes group the set's recovery parts and reads the data again against
  // its slice table.
  void take_up_group(const std::vector<recovery_file*>& group) {
    set_recovery_ = group;
    reference_.whole_file_crc = group.front()->header.whole_file_crc;
    choose_layout();
    read_blocks();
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

  // Plans which recovery parts stand in for the lost blocks of each
  // slice, passing over those in `skipped`; short_by tells how many more
  // the slice that lacks most would need.
  std::vector<slice_repair> plan_repairs(
      const std::vector<const recovery_file*>& skipped, unsigned& short_by) {
    std::vector<slice_repair> repairs(layout_.slice_count);
    short_by = 0;
    for (std::uint32_t s = 0; s < layout_.slice_count; ++s) {
      slice_repair& repair = repairs[s];
      for (unsigned m = 1; m <= part_count(); ++m)
        if (!states_[m].slice_intact[s])
          repair.lost.push_back(static_cast<int>(m) - 1);
      for (recovery_file* r : set_recovery_) {
        if (repair.used.size() == repair.lost.size()) break;
        if (!r->slice_intact[s] || r->data_unreadable ||
            std::find(skipped.begin(), skipped.end(), r) != skipped.end())
          continue;
        const bool twice = std::any_of(
            repair.used.begin(), repair.used.end(),
            [&](const recovery_file* u) { return u->number() == r->number(); });
        if (!twice) repair.used.push_back(r);
      }
      short_by = std::max(short_by, static_cast<unsigned>(repair.lost.size() -
                                                          repair.used.size()));
    }
    return repairs;
  }

  // The sets of recovery parts to pass over, in the order they are tried:
  // none, then each one, then each two, as far as a few dozen rebuilds.
  std::vector<std::vector<const recovery_file*>> skip_orders() const {
    constexpr std::size_t most_tries = 32;
    std::vector<std::vector<const recovery_file*>> orders{{}};
    const std::vector<recovery_file*>& r = set_recovery_;
    for (std::size_t i = 0; i < r.size() && orders.size() < most_tries; ++i)
      orders.push_back({r[i]});
    for (std::size_t i = 0; i < r.size(); ++i)
      for (std::size_t j = i + 1; j < r.size() && orders.size() < most_tries;
           ++j)
        orders.push_back({r[i], r[j]});
    return orders;
  }

  outcome rebuild_from(unsigned& short_by) {
    for (recovery_file* r : set_recovery_)
      if (!r->data_checked) check_recovery_data(*r, layout_);
    bool refuted = false;
    for (const auto& skipped : skip_orders()) {
      unsigned short_here = 0;
      const std::vector<slice_repair> repairs =
          plan_repairs(skipped, short_here);
      if (skipped.empty()) short_by = short_here;
      if (short_here > 0) {
        if (skipped.empty()) return outcome::short_of_parts;
        continue;
      }
      if (!writing_) return outcome::short_of_parts;
      std::vector<std::vector<std::uint32_t>> crcs;
      switch (rebuild_lost_slices(temp_.handle(), layout_, repairs,
                                  run_.threads, crcs)) {
        case rebuild_result::read_failed:
          // What cannot be read is listed for fetching again, as a part
          // that cannot be read is.
          short_by = std::max(short_by, 1u);
          return outcome::short_of_parts;
        case rebuild_result::write_failed:
          stop(ending::cannot_write_temporary, temp_.temp_name());
        case rebuild_result::done:
          break;
      }
      std::vector<recovery_file*> used;
      for (const slice_repair& repair : repairs)
        for (recovery_file* r : repair.used)
          if (std::find(used.begin(), used.end(), r) == used.end())
            used.push_back(r);
      if (holds_up(repairs, crcs)) {
        used_recovery_ = used;
        return outcome::done;
      }
      // One of them at least gives what the set is not.
      for (recovery_file* r : used)
        if (std::find(suspects_.begin(), suspects_.end(), r) == suspects_.end())
          suspects_.push_back(r);
      refuted = true;
    }
    return refuted ? outcome::wrong : outcome::short_of_parts;
  }

  // Whether the rebuilt slices are what the set's table says, and the
  // whole file's CRC-32 from its blocks', the rebuilt ones among them,
  // what the recovery parts say of it; and on the way, at the end of every
  // part read sound, the CRC-32 of the file up to there that the part
  // carries, so that a rebuilt part is checked by the next part read as
  // well. When it holds, the blocks take the rebuilt slices.
  bool holds_up(const std::vector<slice_repair>& repairs,
                const std::vector<std::vector<std::uint32_t>>& crcs) {
    std::vector<block_state> rebuilt = states_;
    std::array<bool, 256> touched{};
    for (std::uint32_t s = 0; s < layout_.slice_count; ++s)
      for (std::size_t l = 0; l < repairs[s].lost.size(); ++l) {
        const auto block = static_cast<std::size_t>(repairs[s].lost[l]);
        block_state& state = rebuilt[block + 1];
        state.slice_crc[s] = crcs[s][l];
        state.slice_intact[s] = true;
        touched[block + 1] = true;
        if (table_ != nullptr &&
            (*table_)[block * layout_.slice_count + s] != crcs[s][l])
          return false;
      }
    std::uint32_t whole = 0;
    for (unsigned m = 1; m <= part_count(); ++m) {
      rebuilt[m].new_style = true;
      whole = crc32_combine(
          whole, block_crc(rebuilt[m], layout_, static_cast<int>(m) - 1),
          static_cast<std::uint64_t>(layout_.length(static_cast<int>(m) - 1)));
      if (!touched[m] && rebuilt[m].running_crc &&
          *rebuilt[m].running_crc != whole)
        return false;
    }
    if (reference_.whole_file_crc && whole != *reference_.whole_file_crc)
      return false;
    states_ = std::move(rebuilt);
    whole_crc_ = whole;
    rebuilt_ = 0;
    for (unsigned m = 1; m <= part_count(); ++m)
      if (touched[m]) ++rebuilt_;
    written_ = reference_.key.total_length;
    return true;
  }

  // A recovery part that took part in a rebuild its CRCs refuted, and not
  // in the one that held: its data is not what the set's would be.
  bool suspected(const recovery_file* r) const {
    return std::find(suspects_.begin(), suspects_.end(), r) !=
               suspects_.end() &&
           std::find(used_recovery_.begin(), used_recovery_.end(), r) ==
               used_recovery_.end();
  }

  [[noreturn]] void wrong_rebuild() {
    give_up();
    temp_.discard();
    run_.report.end(ending::whole_crc_wrong);
  }

  // ---- What becomes of every file ----------------------------------------

  struct file_fate {
    examined_part* part;
    recovery_file* recovery;
    fate f;
    int note;
    bool gone = false;
    bool failed = false;

    const found_file& found() const {
      return part != nullptr ? part->found : recovery->found;
    }
    const std::optional<file_identity>& id() const {
      return part != nullptr ? part->id : recovery->id;
    }
  };

  // Whether the file holds data of the rebuilt file's block, as it was
  // read: a file read sound whose data is another (a version of the file
  // with the same header) is a stranger.
  bool agrees_with_result(const examined_part& p, unsigned block) const {
    if (!p.data_read || !p.own_crc_held) return true;
    return p.data_crc ==
           block_crc(states_[block], layout_, static_cast<int>(block) - 1);
  }

  // What the run does with each file, once it knows whether the file was
  // rebuilt.
  void decide_fates(bool rebuilt) {
    const bool recovery = !set_recovery_.empty();
    for (auto& owned : examined_) {
      examined_part& p = *owned;
      fate f = fate::untouched;
      int note = 0;
      auto ranked = ranks_.find(&p);
      if (ranked != ranks_.end()) {
        const unsigned block = p.accepted() && p.new_style()
                                   ? p.header.part_number
                               : p.reading == part_reading::damaged_header
                                   ? p.slot
                                   : static_cast<unsigned>(p.old.part_number);
        // A damaged header whose data was not found sound is damaged.
        const bool damaged =
            p.damaged ||
            (p.reading == part_reading::damaged_header && !p.own_crc_held);
        if (p.data_unreadable) {
          f = fate::keep;
          note = note_unreadable_kept;
        } else if (damaged) {
          f = keep() ? fate::untouched : fate::erase;
        } else if (rebuilt) {
          f = agrees_with_result(p, block) ? fate::remove : fate::keep;
          if (f == fate::keep) note = note_foreign_kept;
        }
        if (ranked->second == 1 && f != fate::keep && !damaged && note == 0 &&
            std::find(used_.begin(), used_.end(), &p) != used_.end())
          misnamed_.push_back({&p, block});
      } else if (p.slot > part_count()) {
        f = fate::untouched;
      } else {
        switch (p.reading) {
          case part_reading::unreadable:
            // Not known to be bad: it stays, and beside recovery parts,
            // which could stand in for it, it is named.
            if (recovery) {
              f = fate::keep;
              note = note_unreadable_kept;
            }
            break;
          case part_reading::not_a_part:
            // A file with no part's magic in a later part's place goes, as
            // it always has; in part 1's place, where recovery parts
            // rebuild part 1, it stays.
            if (p.slot == 1) {
              f = fate::keep;
              note = note_no_part_kept;
            } else if (!keep()) {
              f = fate::erase;
            }
            break;
          case part_reading::wrong_magic_line:
            f = fate::keep;
            note = note_no_part_kept;
            break;
          case part_reading::damaged_header:
            if (cut_in_header(p)) {
              f = fate::keep;
              note = note_no_part_kept;
            } else if (!keep()) {
              f = fate::erase;
            }
            break;
          case part_reading::accepted:
            // Of another set: where recovery parts or the later parts
            // named the set, it may be the stranger's word against theirs,
            // and it stays; else it goes as a stranger always did.
            if (recovery || named_by_others_) {
              f = fate::keep;
              note = note_foreign_kept;
            } else if (!keep()) {
              f = fate::erase;
            }
            break;
        }
      }
      fates_.push_back({&p, nullptr, f, note});
    }
    for (recovery_file& r : recovery_) {
      fate f = fate::keep;
      int note = 0;
      const bool of_set = std::find(set_recovery_.begin(), set_recovery_.end(),
                                    &r) != set_recovery_.end();
      if (r.reading == recovery_reading::unreadable ||
          (of_set && r.data_unreadable)) {
        note = note_unreadable_kept;
      } else if (r.reading == recovery_reading::damaged ||
                 (of_set && r.data_checked && !r.whole_holds)) {
        f = keep() ? fate::keep : fate::erase;
        note = keep() ? note_damaged_kept : note_damaged_erased;
      } else if (!of_set ||
                 (rebuilt && r.header.whole_file_crc != whole_crc_) ||
                 suspected(&r)) {
        note = note_foreign_kept;
      } else if (rebuilt) {
        f = keep() ? fate::untouched : fate::remove;
      } else {
        f = fate::untouched;
      }
      if (r.accepted() && of_set && r.number() != r.slot && note == 0 &&
          std::find(used_recovery_.begin(), used_recovery_.end(), &r) !=
              used_recovery_.end())
        misnamed_recovery_.push_back(&r);
      fates_.push_back({nullptr, &r, f, note});
    }
  }

  // Removes what goes: of the set only when the file is rebuilt and its
  // name durable, the rest also when the run fails.
  // Closes every file read but the one that holds the lock.
  void release_files() {
    for (auto& p : examined_) p->handle.reset();
    for (recovery_file& r : recovery_) r.handle.reset();
  }

  // The lock stays to the end: a run that waited for it must find the set
  // as this one leaves it, its first file gone with the rest.
  void carry_out(bool rebuilt) {
    std::vector<file_fate*> going;
    for (file_fate& ff : fates_)
      if (ff.f == fate::erase || (rebuilt && ff.f == fate::remove))
        going.push_back(&ff);
    release_files();
    remove_on_threads(static_cast<unsigned>(going.size()),
                      std::min(run_.threads, removal_threads), [&](unsigned j) {
                        file_fate& ff = *going[j - 1];
                        // A file whose name the rebuilt file took is the
                        // rebuilt file now, and a file that took a name
                        // meanwhile is not the one read.
                        const removal r = remove_if_same(
                            run_.files, ff.found().open_path, ff.id());
                        ff.gone = r == removal::removed;
                        ff.failed = r == removal::failed;
                      });
  }

  // The notes on the files the run did not use as they are named.
  // A file that should have gone and stays is named by 113 after a
  // rebuild; after a failed combine it is only said to stay.
  void show_notes(bool rebuilt) {
    reporter& report = run_.report;
    for (const auto& [p, block] : misnamed_) {
      report.messages.msg_arg1 = p->found.shown_path;
      report.messages.msg_arg2 = location_.shown_base + part_file_suffix(block);
      report.show(note_used_as);
    }
    for (const recovery_file* r : misnamed_recovery_) {
      report.messages.msg_arg1 = r->found.shown_path;
      report.messages.msg_arg2 =
          location_.shown_base + recovery_file_suffix(r->number());
      report.show(note_used_as);
    }
    for (const file_fate& ff : fates_) {
      int note = ff.note;
      if (note == note_damaged_erased && !ff.gone) note = note_damaged_kept;
      if (note == 0 || (rebuilt && ff.failed)) continue;
      report.messages.msg_arg1 = ff.found().shown_path;
      report.show(note);
    }
    if (directory_.listing_failed()) {
      const std::string& dir = directory_.shown_directory();
      report.messages.msg_arg1 = dir.empty() ? "." : dir;
      report.show(note_unlisted_directory);
    }
  }

  [[noreturn]] void report_failure() {
    give_up();
    temp_.discard();
    decide_fates(false);
    carry_out(false);
    show_notes(false);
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
    report.show(110);
    show_part_list(report, status, part_count());
    if (parts_needed_ > 0) show_recovery_request();
    report.end(ending::parts_missing);
  }

  // How many more parts the set needs, and which recovery parts would be
  // new to this receiver.
  void show_recovery_request() {
    std::vector<unsigned> held;
    for (const file_fate& ff : fates_)
      if (ff.recovery != nullptr && !ff.gone && ff.note == 0 &&
          std::find(set_recovery_.begin(), set_recovery_.end(), ff.recovery) !=
              set_recovery_.end())
        held.push_back(ff.recovery->number());
    const recovery_request request =
        request_for(reference_.key, parts_needed_, held);
    reporter& report = run_.report;
    report.messages.msg_arg1 = std::to_string(parts_needed_);
    if (request.numbers.empty()) {
      report.show(35);
      return;
    }
    report.messages.msg_arg2 = request.range;
    report.messages.msg_arg3 = request.command;
    report.show(24);
  }

  // A file under the name of a part or recovery part of the set that the
  // run never saw (it could not be looked at, or came meanwhile) stays,
  // and is named as a part that could not be erased.
  void still_there(const std::optional<file_identity>& rebuilt,
                   std::vector<std::string>& not_erased) {
    set_directory now(run_.files, location_);
    auto look = [&](const std::string& lower, const std::string& upper,
                    bool seen) {
      if (seen) return;
      for (const found_file& f : now.find(lower, upper))
        if (run_.files.identity(f.open_path) != rebuilt)
          not_erased.push_back(f.shown_path);
    };
    for (unsigned k = 1; k <= part_count(); ++k)
      look(part_file_suffix(k), upper_part_file_suffix(k),
           std::any_of(examined_.begin(), examined_.end(),
                       [&](const auto& p) { return p->slot == k; }));
    for (unsigned j = 1; j <= max_recovery_blocks; ++j)
      look(recovery_file_suffix(j), upper_recovery_file_suffix(j),
           recovery_seen_[j]);
  }

  [[noreturn]] void finish_file() {
    // The time is set on the file this run wrote, and reaches the disk with
    // its data before the file takes its name.
    if (!s_.has(OPT_NODATE) &&
        set_filetime(temp_.handle(), dos_time_,
                     reference_.key.timestamp_text) != filetime_result::ok) {
      run_.report.messages.msg_arg1 = target_path_;
      run_.report.show(201);
    }
    const std::optional<file_identity> rebuilt_id = temp_.handle().identity();
    decide_fates(true);

    // The rename replaces a file of the target name in one step, so that
    // at every moment either the old file or the complete new one is there.
    // The parts go only once the new name is on the disk: after a power
    // loss there must be the parts or the file, never neither.
    // The files read are closed first: Windows replaces no file that is
    // open, and the rebuilt file may take a part's name.
    release_files();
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
      carry_out(true);
      if (keep())
        for (unsigned j = 1; j <= part_count(); ++j)
          remove_companion(run_.files, location_, j, rebuilt_id);
    }
    show_notes(true);
    reporter& report = run_.report;
    if (rebuilt_ > 0) {
      report.messages.msg_arg1 = std::to_string(rebuilt_);
      report.show(23);
    }
    std::vector<std::string> not_erased;
    for (const file_fate& ff : fates_)
      if (ff.failed) not_erased.push_back(ff.found().shown_path);
    if (name_stored) still_there(rebuilt_id, not_erased);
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
  set_directory directory_;
  std::string parts_dir_;
  std::unique_ptr<file> lock_;

  std::vector<std::unique_ptr<examined_part>> examined_;
  std::vector<recovery_file> recovery_;
  std::array<bool, max_recovery_blocks + 1> recovery_seen_{};
  part_header prefill_;
  const examined_part* first_accepted_ = nullptr;

  set_reference reference_;
  std::vector<set_reference> alternatives_;  // other sets to try
  bool final_attempt_ = true;                // whether a failure ends the run
  bool started_ = false;                     // message 107 shown
  bool named_by_others_ = false;  // not part 1 but the others named the set
  std::vector<recovery_file*> set_recovery_;
  block_layout layout_;
  const std::vector<std::uint32_t>* table_ = nullptr;

  std::vector<std::vector<block_source>> blocks_;  // by part number
  std::map<const examined_part*, int> ranks_;
  std::vector<examined_part*> used_;
  std::vector<block_state> states_;

  std::string target_name_;  // as the failure report names it
  std::string target_path_;  // where the file is rebuilt
  std::string temp_preferred_;
  page_buffer part_buffer_{stream_buffer_size};
  page_buffer temp_buffer_{stream_buffer_size};
  staged_file temp_;
  bool writing_ = false;
  std::int64_t written_back_ = 0;  // bytes from the start sent to the disk
  std::uint32_t dos_time_ = 0;
  std::uint32_t whole_crc_ = 0;
  std::int64_t written_ = 0;
  unsigned rebuilt_ = 0;
  unsigned parts_needed_ = 0;

  std::vector<file_fate> fates_;
  std::vector<std::pair<examined_part*, unsigned>> misnamed_;
  std::vector<recovery_file*> misnamed_recovery_;
  std::vector<recovery_file*> used_recovery_;  // by the rebuild that held
  std::vector<recovery_file*> suspects_;       // in one that did not
};

}  // namespace

void combine_parts(run_services& run, const settings& s,
                   const part_set_location& location) {
  set_combiner combiner(run, s, location);
  combiner.run_all();
}

}  // namespace qx
