#include "combine/set_survey.h"

#include <algorithm>
#include <optional>

#include "combine/set_directory.h"
#include "files/identity.h"
#include "format/part_file.h"
#include "format/recovery_part.h"

namespace qx {
namespace {

// How often the file that locks the set is looked up again when another
// run changed the set while this one waited for it.
constexpr int lock_attempts = 10;

std::optional<found_file> lock_target(set_directory& looking) {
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

class surveyor {
 public:
  surveyor(file_system& files, const part_set_location& location)
      : files_(files), directory_(files, location) {}

  set_survey take() {
    examine_slot(1);
    for (unsigned j = 1; j <= max_recovery_blocks; ++j)
      for (const found_file& f : directory_.find(
               recovery_file_suffix(j), upper_recovery_file_suffix(j))) {
        survey_.recovery_seen[j] = true;
        if (std::optional<recovery_file> r = examine_recovery(files_, f, j))
          survey_.recovery.push_back(std::move(*r));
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
    if (survey_.first_accepted != nullptr &&
        !describes_a_set(survey_.first_accepted->header))
      survey_.first_accepted = nullptr;
    survey_.listing_failed = directory_.listing_failed();
    survey_.shown_directory = directory_.shown_directory();
    return std::move(survey_);
  }

 private:
  void examine_slot(unsigned k) {
    for (const found_file& f :
         directory_.find(part_file_suffix(k), upper_part_file_suffix(k)))
      survey_.parts.push_back(std::make_unique<examined_part>(
          examine_part(files_, f, k, prefill_)));
    if (k != 1) return;
    if (const examined_part* first = survey_.first_part();
        first != nullptr && first->accepted() && first->new_style()) {
      prefill_ = first->header;
      survey_.first_accepted = first;
    }
  }

  // The most parts any header read so far names.
  unsigned count_named() const {
    unsigned count = 0;
    for (const auto& p : survey_.parts)
      if (p->accepted() && p->new_style() && describes_a_set(p->header))
        count = std::max(count, p->header.part_count);
    for (const recovery_file& r : survey_.recovery)
      if (r.accepted()) count = std::max(count, r.header.part_count);
    if (const examined_part* first = survey_.first_part();
        first != nullptr && first->accepted() && !first->new_style() &&
        first->old.part_count > 0)
      count = std::max(count, static_cast<unsigned>(first->old.part_count));
    return count;
  }

  file_system& files_;
  set_directory directory_;
  part_header prefill_;
  set_survey survey_;
};

}  // namespace

examined_part* set_survey::slot_file(unsigned k) const {
  for (const auto& p : parts)
    if (p->slot == k) return p.get();
  return nullptr;
}

examined_part* set_survey::first_part() const {
  // An old-style header names a set where it is part 1 of a count and
  // has a name: bytes of no part can read as an old-style header too.
  auto names_a_set = [](const examined_part& p) {
    return p.new_style() ? describes_a_set(p.header)
                         : p.old.part_number == 1 && p.old.part_count > 0 &&
                               p.old_name.has_value();
  };
  auto rank = [&](const examined_part& p) {
    if (p.accepted() && names_a_set(p)) return 0;
    if (p.accepted()) return 1;
    if (p.reading == part_reading::damaged_header) return 2;
    return 3;
  };
  examined_part* best = nullptr;
  for (const auto& p : parts)
    if (p->slot == 1 && (best == nullptr || rank(*p) < rank(*best)))
      best = p.get();
  return best;
}

void set_survey::forget_data() {
  for (recovery_file& r : recovery) {
    r.data_checked = r.data_unreadable = r.whole_holds = false;
    r.slice_intact.clear();
  }
  for (auto& p : parts) {
    p->data_read = p->own_crc_held = p->damaged = p->data_unreadable = false;
    p->data_crc = 0;
  }
}

void set_survey::release_files() {
  for (auto& p : parts) p->handle.reset();
  for (recovery_file& r : recovery) r.handle.reset();
}

std::unique_ptr<file> lock_set(file_system& files,
                               const part_set_location& location) {
  std::unique_ptr<file> lock;
  for (int attempt = 0; attempt < lock_attempts; ++attempt, lock.reset()) {
    set_directory looking(files, location);
    std::optional<found_file> target = lock_target(looking);
    if (!target) return nullptr;
    lock = files.open_read(target->open_path);
    if (!lock) return nullptr;
    if (!lock->lock()) break;
    // Windows keeps the name of a file that another run removed while this
    // one held it open, until its last handle closes: once the wait is
    // over, the file is let go and taken again at once, and is gone then
    // if it was removed.
    lock.reset();
    lock = files.open_read(target->open_path);
    if (!lock) continue;
    if (!lock->try_lock()) continue;
    // The file locked must still be the one its name gives.
    std::optional<file_identity> id = lock->identity();
    if (!lock->unlinked() && still_names(files, target->open_path, id)) break;
  }
  return lock;
}

set_survey survey_set(file_system& files, const part_set_location& location) {
  return surveyor(files, location).take();
}

}  // namespace qx
