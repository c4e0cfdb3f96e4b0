/*
 * Checks decide_set with tables of witnesses, one table for sets where a recovery part speaks and
 * one for sets without. Each row lists the witnesses in order, since order settles some ties, and
 * the result expected of them. The helpers build the kinds of witness that the rows combine.
 */
#include "combine/set_agreement.h"

#include <gtest/gtest.h>

#include <vector>

namespace qx {
namespace {

// a and c are the same file cut into 5 and into 4 parts, while b differs in length and time too;
// any one differing field makes another key.
const set_key a{5, 20000, 100000, "data.bin", "20000310120000"};
const set_key b{6, 20000, 100001, "data.bin", "20000310120002"};
const set_key c{4, 25000, 100000, "data.bin", "20000310120000"};

// The number is left at 0 in these helpers: decide_set does not look at it, so part(a) given twice
// counts as two voices.
witness part1(const set_key& k) {
  return {k, std::nullopt, false, true};
}
witness part(const set_key& k) {
  return {k, std::nullopt, false, false};
}
witness recovery(const set_key& k, std::uint32_t crc) {
  return {k, crc, true, false};
}
// Names a CRC as a recovery part does, but does not bring in the rule for recovery parts.
witness last_part(const set_key& k, std::uint32_t crc) {
  return {k, crc, false, false};
}

TEST(SetAgreement, MostWitnessesNameTheSetWhereRecoveryPartsSpeak) {
  struct {
    const char* what;
    std::vector<witness> witnesses;
    std::optional<set_key> key;
    // Empty also where a CRC was named only under a losing key: part1(b) ties with recovery(a, 7),
    // b wins as part 1's key, and the 7 is not counted.
    std::optional<std::uint32_t> crc;
  } cases[] = {
      {"nothing", {}, std::nullopt, std::nullopt},
      {"all agree", {part1(a), part(a), recovery(a, 7), recovery(a, 7)}, a, 7},
      {"a part 1 of a later cut is outvoted",
       {part1(b), part(a), part(a), recovery(a, 7)},
       a,
       7},
      {"a recovery part of an edited version is outvoted",
       {part(a), part(a), recovery(b, 9), recovery(a, 7)},
       a,
       7},
      {"the whole-file CRC most recovery parts name",
       {part(a), recovery(a, 9), recovery(a, 7), recovery(a, 7)},
       a,
       7},
      {"a tie goes to part 1", {part1(b), recovery(a, 7)}, b, std::nullopt},
      {"without part 1, a tie goes to the first named",
       {part(c), recovery(a, 7)},
       c,
       std::nullopt},
      {"a tie of CRCs goes to the first",
       {part(a), recovery(a, 9), recovery(a, 7)},
       a,
       9},
      {"a tie of a last part's CRC and a recovery part's goes to the latter",
       {part(a), last_part(a, 9), recovery(a, 7)},
       a,
       7},
      {"the last part's CRC where more name it",
       {part(a), last_part(a, 9), recovery(a, 9), recovery(a, 7)},
       a,
       9},
      {"only recovery parts", {recovery(a, 7)}, a, 7},
  };
  for (const auto& t : cases) {
    // Names the row in a failure, as all rows share the same two checks.
    SCOPED_TRACE(t.what);
    const set_decision d = decide_set(t.witnesses);
    EXPECT_EQ(t.key, d.key);
    EXPECT_EQ(t.crc, d.whole_file_crc);
  }
}

TEST(SetAgreement, WithoutRecoveryPartsPartOneDecidesUnlessAllLaterDisagree) {
  struct {
    const char* what;
    std::vector<witness> witnesses;
    // One later part is enough to overrule part 1 when no other contradicts it: part1(b), part(a)
    // gives a, but part1(a), part(b), part(c) stays with a.
    std::optional<set_key> key;
  } cases[] = {
      {"part 1 alone", {part1(a)}, a},
      {"later parts agree with it", {part1(a), part(a), part(a)}, a},
      {"a stranger among the later parts", {part1(a), part(b), part(a)}, a},
      {"later parts of two sets", {part1(a), part(b), part(c)}, a},
      {"every later part names another set",
       {part1(b), part(a), part(a), part(a)},
       a},
      {"one later part against part 1", {part1(b), part(a)}, a},
      {"no part 1: the most later parts", {part(b), part(a), part(a)}, a},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    EXPECT_EQ(t.key, decide_set(t.witnesses).key);
    // No witness in this table carries a CRC, so none may appear in the decision.
    EXPECT_EQ(std::nullopt, decide_set(t.witnesses).whole_file_crc);
  }
}

}  // namespace
}  // namespace qx
