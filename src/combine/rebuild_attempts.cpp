#include "combine/rebuild_attempts.h"

#include <algorithm>

#include "combine/block_chain.h"
#include "combine/lost_part_rebuild.h"

namespace qx {
namespace {

// How many choices of recovery parts a rebuild tries at most.
constexpr std::size_t most_tries = 32;

// Which recovery parts stand in for the lost blocks of each slice, passing
// over those in skipped; short_by tells how many more the slice that lacks
// most would need.
std::vector<slice_repair> plan_repairs(
    const rebuild_scene& scene, const std::vector<recovery_file*>& recovery,
    const set_parts& parts, const std::vector<const recovery_file*>& skipped,
    unsigned& short_by) {
  std::vector<slice_repair> repairs(scene.layout.slice_count);
  short_by = 0;
  for (std::uint32_t s = 0; s < scene.layout.slice_count; ++s) {
    slice_repair& repair = repairs[s];
    for (unsigned m = 1; m <= scene.part_count; ++m)
      if (!parts[m].state.slice_intact[s])
        repair.lost.push_back(static_cast<int>(m) - 1);
    for (recovery_file* r : recovery) {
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
// none, then each one, then each two.
std::vector<std::vector<const recovery_file*>> skip_orders(
    const std::vector<recovery_file*>& r) {
  std::vector<std::vector<const recovery_file*>> orders{{}};
  for (std::size_t i = 0; i < r.size() && orders.size() < most_tries; ++i)
    orders.push_back({r[i]});
  for (std::size_t i = 0; i < r.size(); ++i)
    for (std::size_t j = i + 1; j < r.size() && orders.size() < most_tries; ++j)
      orders.push_back({r[i], r[j]});
  return orders;
}

// Whether the rebuilt slices are what the set's table says, and the whole
// file's CRC-32 from its blocks', the rebuilt ones among them, what the
// recovery parts say of it; where they say nothing of it, at the end of
// every part read sound the CRC-32 of the file up to there that the part
// carries, so that a rebuilt part is checked by the next part read. When
// it holds,
// the blocks take the rebuilt slices.
bool holds_up(const rebuild_scene& scene,
              const std::vector<slice_repair>& repairs,
              const std::vector<std::vector<std::uint32_t>>& crcs,
              set_parts& parts, rebuild_tally& tally) {
  const block_layout& layout = scene.layout;
  set_parts rebuilt = parts;
  for (std::uint32_t s = 0; s < layout.slice_count; ++s)
    for (std::size_t l = 0; l < repairs[s].lost.size(); ++l) {
      const auto block = static_cast<std::size_t>(repairs[s].lost[l]);
      block_state& state = rebuilt[block + 1].state;
      state.slice_crc[s] = crcs[s][l];
      state.slice_intact[s] = true;
      if (scene.table != nullptr &&
          (*scene.table)[block * layout.slice_count + s] != crcs[s][l])
        return false;
    }
  // The parts with a slice lost are those rebuilt.
  const auto touched = [&](unsigned m) { return !parts[m].state.complete(); };
  std::uint32_t whole = 0;
  bool chain_holds = true;
  for (unsigned m = 1; m <= scene.part_count; ++m) {
    block_state& state = rebuilt[m].state;
    state.new_style = true;
    whole = crc_through(whole, state, layout, static_cast<int>(m) - 1);
    if (!touched(m) && state.running_crc && *state.running_crc != whole)
      chain_holds = false;
  }
  // Where the recovery parts name the whole file's CRC, it decides: a part
  // read sound may be another version's with the same data in its block,
  // whose CRC of the file so far is that version's.
  if (scene.whole_file_crc ? whole != *scene.whole_file_crc : !chain_holds)
    return false;
  tally.whole_crc = whole;
  tally.rebuilt = 0;
  for (unsigned m = 1; m <= scene.part_count; ++m)
    if (touched(m)) ++tally.rebuilt;
  parts = std::move(rebuilt);
  return true;
}

}  // namespace

rebuild_outcome rebuild_from(const rebuild_scene& scene,
                             const std::vector<recovery_file*>& recovery,
                             set_parts& parts, rebuild_tally& tally) {
  std::int64_t unchecked = 0;
  for (const recovery_file* r : recovery)
    if (!r->data_checked) unchecked += scene.layout.coded_size();
  if (unchecked > 0)
    scene.progress.begin(progress_stage::checking_recovery, unchecked);
  for (recovery_file* r : recovery)
    if (!r->data_checked) check_recovery_data(*r, scene.layout, scene.progress);
  bool refuted = false;
  for (const auto& skipped : skip_orders(recovery)) {
    unsigned short_here = 0;
    const std::vector<slice_repair> repairs =
        plan_repairs(scene, recovery, parts, skipped, short_here);
    if (skipped.empty()) tally.short_by = short_here;
    if (short_here > 0) {
      if (skipped.empty()) return rebuild_outcome::short_of_parts;
      continue;
    }
    if (scene.target == nullptr) return rebuild_outcome::short_of_parts;
    std::vector<std::vector<std::uint32_t>> crcs;
    switch (rebuild_lost_slices(*scene.target, scene.layout, repairs,
                                scene.threads, scene.progress, crcs)) {
      case rebuild_result::read_failed:
        // What cannot be read is listed for fetching again, as a part
        // that cannot be read is.
        tally.short_by = std::max(tally.short_by, 1u);
        return rebuild_outcome::short_of_parts;
      case rebuild_result::write_failed:
        return rebuild_outcome::write_failed;
      case rebuild_result::done:
        break;
    }
    std::vector<recovery_file*> used;
    for (const slice_repair& repair : repairs)
      for (recovery_file* r : repair.used)
        if (std::find(used.begin(), used.end(), r) == used.end())
          used.push_back(r);
    if (holds_up(scene, repairs, crcs, parts, tally)) {
      tally.used = used;
      return rebuild_outcome::done;
    }
    // One of them at least gives what the set is not.
    for (recovery_file* r : used)
      if (std::find(tally.suspects.begin(), tally.suspects.end(), r) ==
          tally.suspects.end())
        tally.suspects.push_back(r);
    refuted = true;
  }
  return refuted ? rebuild_outcome::refuted : rebuild_outcome::short_of_parts;
}

std::vector<std::vector<recovery_file*>> recovery_groups(
    set_survey& survey, const set_reference& set,
    const std::vector<recovery_file*>& decided) {
  std::vector<std::vector<recovery_file*>> groups{decided};
  for (recovery_file& r : survey.recovery) {
    if (!r.accepted() || set.old_style ||
        !(key_of(header_as_parts_read(r.header)) == set.key) ||
        r.header.whole_file_crc == set.whole_file_crc)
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

bool could_rebuild(const set_parts& parts,
                   const std::vector<recovery_file*>& recovery,
                   const block_layout& layout, bool has_table,
                   unsigned part_count) {
  for (std::uint32_t s = 0; s < layout.slice_count; ++s) {
    unsigned there = 0;
    for (unsigned m = 1; m <= part_count; ++m) {
      const int block = static_cast<int>(m) - 1;
      // A slice past the end of the short last part holds nothing.
      if (has_table && layout.slice_length(block, s) == 0) {
        ++there;
        continue;
      }
      const std::int64_t end =
          layout.slice_begin(s) + layout.slice_length(block, s);
      for (const block_source& src : parts[m].sources)
        if (src.file->size >= src.data_offset + end) {
          ++there;
          break;
        }
    }
    std::vector<unsigned> numbers;
    for (const recovery_file* r : recovery)
      if (r->size >= r->data_offset + layout.slice_begin(s) +
                         layout.coded_slice_length(s) &&
          std::find(numbers.begin(), numbers.end(), r->number()) ==
              numbers.end())
        numbers.push_back(r->number());
    if (there + numbers.size() < part_count) return false;
  }
  return true;
}

}  // namespace qx
