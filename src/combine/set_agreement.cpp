/*
 * Settles by vote which set a group of files belongs to and which whole-file CRC-32 goes with it.
 * The key is decided first, by one of two rules depending on whether a recovery part is among the
 * witnesses; only witnesses of that key then vote on the CRC. Both votes go through most_common,
 * whose result depends on the order of the witnesses when counts tie.
 */
#include "combine/set_agreement.h"

#include <algorithm>
#include <vector>

namespace qx {
namespace {

// The tally keeps values in the order they were first named, so a tie falls to the earliest. A
// preferred value wins only if it shares the top count: with 9 and 7 named once each and 7
// preferred, the result is 7; were 9 named twice, it would be 9.
template <typename Value, typename Of>
std::optional<Value> most_common(std::span<const witness> witnesses,
                                 const Of& value_of,
                                 std::optional<Value> preferred) {
  std::vector<std::pair<Value, std::size_t>> tally;
  for (const witness& w : witnesses) {
    std::optional<Value> v = value_of(w);
    if (!v) continue;
    auto at = std::find_if(tally.begin(), tally.end(),
                           [&](const auto& t) { return t.first == *v; });
    if (at == tally.end())
      tally.emplace_back(*v, 1);
    else
      ++at->second;
  }
  if (tally.empty()) return std::nullopt;
  std::size_t most = 0;
  for (const auto& t : tally) most = std::max(most, t.second);
  if (preferred)
    for (const auto& t : tally)
      if (t.second == most && t.first == *preferred) return t.first;
  for (const auto& t : tally)
    if (t.second == most) return t.first;
  return std::nullopt;
}

}  // namespace

set_key key_of(const part_header& h) {
  return {h.part_count, h.split_size, h.total_length, h.file_name,
          h.timestamp_text};
}

set_decision decide_set(std::span<const witness> witnesses) {
  set_decision d;
  const bool recovery_speaks =
      std::any_of(witnesses.begin(), witnesses.end(),
                  [](const witness& w) { return w.recovery; });
  std::optional<set_key> first;
  for (const witness& w : witnesses)
    if (w.first_part) first = w.key;

  if (recovery_speaks) {
    d.key = most_common<set_key>(
        witnesses, [](const witness& w) { return std::optional(w.key); },
        first);
  } else {
    // The later parts overrule part 1 only all together.
    std::optional<set_key> later;
    // Stays true when there is no later part at all, which is why the test below also asks for
    // later.
    bool one_later_key = true;
    for (const witness& w : witnesses) {
      if (w.first_part) continue;
      if (later && !(*later == w.key)) one_later_key = false;
      if (!later) later = w.key;
    }
    if (first && later && one_later_key && !(*later == *first))
      d.key = later;
    else if (first)
      d.key = first;
    else
      d.key = most_common<set_key>(
          witnesses, [](const witness& w) { return std::optional(w.key); },
          std::nullopt);
  }
  // Without a key there is nothing to match CRCs against, so both fields stay empty.
  if (!d.key) return d;
  const auto crc_of_key =
      [&](const witness& w) -> std::optional<std::uint32_t> {
    // A witness of another key describes another file, so its CRC has no say here.
    if (!(w.key == *d.key)) return std::nullopt;
    return w.whole_file_crc;
  };
  // Of CRCs that tie, the recovery parts' word goes first: their header
  // CRC holds it, while a last part's trailer is its word until its own
  // CRC is checked.
  const std::optional<std::uint32_t> recovery_crc = most_common<std::uint32_t>(
      witnesses,
      [&](const witness& w) -> std::optional<std::uint32_t> {
        if (!w.recovery) return std::nullopt;
        return crc_of_key(w);
      },
      std::nullopt);
  d.whole_file_crc =
      most_common<std::uint32_t>(witnesses, crc_of_key, recovery_crc);
  return d;
}

}  // namespace qx
