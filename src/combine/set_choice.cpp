/*
 * Turns a survey of the files found into the set to combine, plus other sets that the same files
 * might make up. choose_set gathers one witness per distinct file, lets decide_set pick the key
 * and CRC, and then looks among the outvoted keys for those with enough parts. An old-style part 1
 * skips the vote when no recovery part speaks. recovery_of and named_by_others answer later
 * questions about a set so chosen.
 */
#include "combine/set_choice.h"

#include <algorithm>
#include <utility>

namespace qx {
namespace {

// Counts the alternatives kept, so a key dropped for want of parts does not use up a place.
constexpr std::size_t most_alternatives = 3;

// The say of every file, where copies of one file under several spellings
// of names (the same part or recovery part, the same header and whole-file
// CRC) are one voice.
std::vector<witness> witnesses_of(const set_survey& survey) {
  std::vector<witness> witnesses;
  const auto add = [&](witness w) {
    for (witness& seen : witnesses)
      if (seen.number == w.number && seen.recovery == w.recovery &&
          seen.key == w.key && seen.whole_file_crc == w.whole_file_crc) {
        // The copy dropped may be the one in part 1's place, so its mark passes to the voice that
        // stays.
        seen.first_part = seen.first_part || w.first_part;
        return;
      }
    witnesses.push_back(std::move(w));
  };
  for (const auto& p : survey.parts)
    if (p->accepted() && p->new_style() && describes_a_set(p->header))
      add({key_of(p->header), p->claimed_whole_crc, false,
           p.get() == survey.first_accepted, p->header.part_number});
  for (const recovery_file& r : survey.recovery)
    if (r.accepted())
      add({key_of(header_as_parts_read(r.header)), r.header.whole_file_crc,
           true, false, r.number()});
  return witnesses;
}

std::vector<set_reference> alternatives_to(
    const set_survey& survey, const set_key& decided,
    const std::vector<witness>& witnesses) {
  std::vector<std::pair<set_key, std::size_t>> keys;
  for (const witness& w : witnesses) {
    if (w.key == decided) continue;
    auto at = std::find_if(keys.begin(), keys.end(),
                           [&](const auto& k) { return k.first == w.key; });
    if (at == keys.end())
      keys.emplace_back(w.key, 1);
    else
      ++at->second;
  }
  // A stable sort keeps keys with equal votes in the order the witnesses named them.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    return a.second > b.second;
  });
  std::vector<set_reference> alternatives;
  for (const auto& [key, votes] : keys) {
    if (alternatives.size() == most_alternatives) break;
    std::vector<witness> of_key;
    for (const witness& w : witnesses)
      if (w.key == key) of_key.push_back(w);
    // These witnesses all share the key, so the vote serves only to settle the CRC.
    const set_decision d = decide_set(of_key);
    // Part numbers are gathered once each, since a second copy of a part adds no new block.
    std::vector<unsigned> data;
    std::vector<unsigned> recovered;
    for (const auto& p : survey.parts)
      if (p->accepted() && p->new_style() && describes_a_set(p->header) &&
          key_of(p->header) == key &&
          std::find(data.begin(), data.end(), p->header.part_number) ==
              data.end())
        data.push_back(p->header.part_number);
    for (const recovery_file& r : survey.recovery)
      if (r.accepted() && key_of(header_as_parts_read(r.header)) == key &&
          r.header.whole_file_crc == d.whole_file_crc &&
          std::find(recovered.begin(), recovered.end(), r.number()) ==
              recovered.end())
        recovered.push_back(r.number());
    // Any mix of distinct data and recovery parts will do: for 5 parts, data parts 1, 2 and 4 with
    // recovery parts 1 and 2 are just enough. Only headers have been counted, so damaged data can
    // still make the set fall short.
    if (data.size() + recovered.size() >= key.part_count)
      alternatives.push_back({false, key, key.part_count, d.whole_file_crc});
  }
  return alternatives;
}

}  // namespace

set_choice choose_set(const set_survey& survey) {
  set_choice choice;
  const std::vector<witness> witnesses = witnesses_of(survey);
  // No set with recovery parts is cut in the old style: where they speak,
  // an old-style part 1 is a stranger to the set they name.
  const bool recovery_speaks =
      std::any_of(witnesses.begin(), witnesses.end(),
                  [](const witness& w) { return w.recovery; });
  const examined_part* first = survey.first_part();
  if (!recovery_speaks && first != nullptr && first->accepted() &&
      !first->new_style()) {
    // An old-style part 1 says the count, and that is all its set says.
    set_reference old;
    // The key stays empty, so whoever uses this reference must look at old_style before comparing
    // keys.
    old.old_style = true;
    // A negative count would turn into a huge unsigned one, so it becomes 0.
    old.part_count = static_cast<unsigned>(std::max(first->old.part_count, 0));
    choice.decided = old;
    return choice;
  }
  const set_decision d = decide_set(witnesses);
  if (!d.key) return choice;
  choice.decided =
      set_reference{false, *d.key, d.key->part_count, d.whole_file_crc};
  choice.alternatives = alternatives_to(survey, *d.key, witnesses);
  return choice;
}

std::vector<recovery_file*> recovery_of(set_survey& survey,
                                        const set_reference& set) {
  std::vector<recovery_file*> of_set;
  if (set.old_style) return of_set;
  // The pointers lead into the survey's own entries and hold only while those stay in place. A
  // part of the same key with another whole-file CRC is left out, as it was made from different
  // contents.
  for (recovery_file& r : survey.recovery)
    if (r.accepted() && key_of(header_as_parts_read(r.header)) == set.key &&
        r.header.whole_file_crc == set.whole_file_crc)
      of_set.push_back(&r);
  return of_set;
}

bool named_by_others(const set_survey& survey, const set_key& key) {
  // The null test has to come first, as the second half reads the header; with no accepted part 1,
  // the key can only have come from other files.
  return survey.first_accepted == nullptr ||
         !(key_of(survey.first_accepted->header) == key);
}

}  // namespace qx
