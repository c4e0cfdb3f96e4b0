#include "combine/file_fates.h"

#include <algorithm>

#include "combine/part_removal.h"
#include "combine/set_directory.h"
#include "files/identity.h"
#include "format/part_file.h"
#include "format/recovery_part.h"

namespace qx {
namespace {

template <typename T, typename U>
bool contains(const std::vector<T*>& v, const U* x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

// Whether the file holds data of the rebuilt file's block, as it was read:
// a file read sound whose data is another (a version of the file with the
// same header) is a stranger.
bool agrees_with_result(const set_outcome& o, const examined_part& p,
                        unsigned block) {
  if (!p.data_read || !p.own_crc_held) return true;
  return p.data_crc ==
         block_crc(o.parts[block].state, o.layout, static_cast<int>(block) - 1);
}

// A file that holds a part of the set.
file_fate source_fate(const set_outcome& o, const examined_part& p,
                      unsigned block, set_fates& fates) {
  file_fate ff{&p, nullptr};
  // A damaged header whose data was not found sound is damaged.
  const bool damaged =
      p.damaged ||
      (p.reading == part_reading::damaged_header && !p.own_crc_held);
  if (p.data_unreadable) {
    ff.f = fate::keep;
    ff.why = note::unreadable_kept;
  } else if (damaged) {
    ff.f = o.keep ? fate::untouched : fate::erase;
  } else if (o.rebuilt) {
    ff.f = agrees_with_result(o, p, block) ? fate::remove : fate::keep;
    if (ff.f == fate::keep) ff.why = note::of_another_file_kept;
  }
  const file_source source = source_of(o.parts, &p);
  if (source.source->kind == source_kind::misnamed && ff.f != fate::keep &&
      !damaged && contains(o.used, &p))
    fates.misnamed_parts.push_back({&p, block});
  return ff;
}

// Whether a file in part 1's place names the set of p, a part of another
// set: a set whose part 1 lies beside it is no stranger's.
bool has_first_part(const set_survey& survey, const examined_part& p) {
  if (!p.new_style() || !describes_a_set(p.header)) return false;
  return std::any_of(survey.parts.begin(), survey.parts.end(),
                     [&](const auto& f) {
                       return f->slot == 1 && f->accepted() && f->new_style() &&
                              describes_a_set(f->header) &&
                              key_of(f->header) == key_of(p.header);
                     });
}

// A file in a part's place that holds no part of the set.
file_fate other_fate(const set_outcome& o, const examined_part& p) {
  file_fate ff{&p, nullptr};
  const bool recovery = !o.set_recovery.empty();
  // A recovery part of any set is a voice of its own: beside it, a part
  // of another set may be one of that set's files, not a lone stranger.
  const bool recovery_speaks =
      std::any_of(o.survey.recovery.begin(), o.survey.recovery.end(),
                  [](const recovery_file& r) { return r.accepted(); });
  if (p.slot > o.set.part_count) return ff;
  switch (p.reading) {
    case part_reading::unreadable:
      // Not known to be bad: it stays, and beside recovery parts, which
      // could stand in for it, it is named.
      if (recovery) ff = {&p, nullptr, fate::keep, note::unreadable_kept};
      break;
    case part_reading::not_a_part:
      // A file with no part's magic in a later part's place goes, as it
      // always has; in part 1's place, where recovery parts rebuild part
      // 1, it stays.
      if (p.slot == 1)
        ff = {&p, nullptr, fate::keep, note::no_part_kept};
      else if (!o.keep)
        ff.f = fate::erase;
      break;
    case part_reading::wrong_magic_line:
      ff = {&p, nullptr, fate::keep, note::no_part_kept};
      break;
    case part_reading::damaged_header:
      if (cut_in_header(p, o.survey, o.set, o.set_recovery))
        ff = {&p, nullptr, fate::keep, note::no_part_kept};
      else if (!o.keep)
        ff.f = fate::erase;
      break;
    case part_reading::accepted:
      // Of another set: where recovery parts speak or the later parts
      // named the set, it may be the stranger's word against theirs, and
      // it stays, as another set's part 1 beside the set's does and a part
      // of its set; else a later part goes as a stranger always did.
      if (recovery_speaks || o.named_by_others || p.slot == 1 ||
          has_first_part(o.survey, p))
        ff = {&p, nullptr, fate::keep, note::of_another_file_kept};
      else if (!o.keep)
        ff.f = fate::erase;
      break;
  }
  return ff;
}

file_fate recovery_fate(const set_outcome& o, const recovery_file& r,
                        set_fates& fates) {
  file_fate ff{nullptr, &r, fate::keep, std::nullopt};
  const bool of_set = contains(o.set_recovery, &r);
  // One that took part in a refuted rebuild, and not in the one that
  // held, gives data that is not what the set's would be.
  const bool suspected =
      contains(o.suspects, &r) && !contains(o.used_recovery, &r);
  if (r.reading == recovery_reading::unreadable ||
      (of_set && r.data_unreadable)) {
    ff.why = note::unreadable_kept;
  } else if (r.reading == recovery_reading::damaged ||
             (of_set && r.data_checked && !r.whole_holds)) {
    ff.f = o.keep ? fate::keep : fate::erase;
    ff.why = o.keep ? note::damaged_kept : note::damaged_erased;
  } else if (!of_set || (o.rebuilt && r.header.whole_file_crc != o.whole_crc) ||
             suspected) {
    ff.why = note::of_another_file_kept;
  } else {
    ff.f = o.rebuilt && !o.keep ? fate::remove : fate::untouched;
  }
  if (r.accepted() && of_set && r.number() != r.slot && !ff.why &&
      contains(o.used_recovery, &r))
    fates.misnamed_recovery.push_back(&r);
  return ff;
}

}  // namespace

set_fates decide_fates(const set_outcome& o) {
  set_fates fates;
  for (const auto& owned : o.survey.parts) {
    const examined_part& p = *owned;
    const file_source source = source_of(o.parts, &p);
    fates.files.push_back(source.source != nullptr
                              ? source_fate(o, p, source.block, fates)
                              : other_fate(o, p));
  }
  for (const recovery_file& r : o.survey.recovery)
    fates.files.push_back(recovery_fate(o, r, fates));
  return fates;
}

void carry_out(file_system& files, set_fates& fates, bool rebuilt,
               unsigned threads) {
  std::vector<file_fate*> going;
  for (file_fate& ff : fates.files)
    if (ff.f == fate::erase || (rebuilt && ff.f == fate::remove))
      going.push_back(&ff);
  remove_on_threads(static_cast<unsigned>(going.size()),
                    std::min(threads, removal_threads), [&](unsigned j) {
                      file_fate& ff = *going[j - 1];
                      // A file whose name the rebuilt file took is the
                      // rebuilt file now, and a file that took a name
                      // meanwhile is not the one read.
                      const removal r =
                          remove_if_same(files, ff.found().open_path, ff.id());
                      ff.gone = r == removal::removed;
                      ff.failed = r == removal::failed;
                    });
}

void show_notes(reporter& report, const set_fates& fates,
                const set_survey& survey, const part_set_location& location,
                bool rebuilt) {
  for (const auto& [p, block] : fates.misnamed_parts) {
    report.messages.msg_arg1 = p->found.shown_path;
    report.messages.msg_arg2 = location.shown_base + part_file_suffix(block);
    report.show(note::used_as);
  }
  for (const recovery_file* r : fates.misnamed_recovery) {
    report.messages.msg_arg1 = r->found.shown_path;
    report.messages.msg_arg2 =
        location.shown_base + recovery_file_suffix(r->number());
    report.show(note::used_as);
  }
  for (const file_fate& ff : fates.files) {
    // A file that should have gone and stays is named (cannot_erase): after a
    // rebuild behind note::recombined, after a failed combine here.
    if (ff.failed) {
      if (rebuilt) continue;
      report.messages.msg_arg1 = ff.found().shown_path;
      report.show(note::cannot_erase);
      continue;
    }
    if (!ff.why) continue;
    report.messages.msg_arg1 = ff.found().shown_path;
    report.show(ff.why == note::damaged_erased && !ff.gone ? note::damaged_kept
                                                           : *ff.why);
  }
  if (survey.listing_failed) {
    const std::string& dir = survey.shown_directory;
    report.messages.msg_arg1 = dir.empty() ? "." : dir;
    report.show(note::directory_unlisted);
  }
}

std::vector<unsigned> held_recovery(
    const set_fates& fates, const std::vector<recovery_file*>& set_recovery) {
  std::vector<unsigned> held;
  for (const file_fate& ff : fates.files)
    if (ff.recovery != nullptr && !ff.gone && !ff.why &&
        contains(set_recovery, ff.recovery))
      held.push_back(ff.recovery->number());
  return held;
}

std::vector<std::string> unseen_files(
    file_system& files, const part_set_location& location,
    const set_survey& survey, unsigned count,
    const std::optional<file_identity>& rebuilt) {
  std::vector<std::string> unseen;
  set_directory now(files, location);
  auto look = [&](const std::string& lower, const std::string& upper,
                  bool seen) {
    if (seen) return;
    for (const found_file& f : now.find(lower, upper))
      if (files.identity(f.open_path) != rebuilt)
        unseen.push_back(f.shown_path);
  };
  for (unsigned k = 1; k <= count; ++k)
    look(part_file_suffix(k), upper_part_file_suffix(k), survey.slot_seen(k));
  for (unsigned j = 1; j <= max_recovery_blocks; ++j)
    look(recovery_file_suffix(j), upper_recovery_file_suffix(j),
         survey.recovery_seen[j]);
  return unseen;
}

}  // namespace qx
