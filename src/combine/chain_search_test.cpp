// The search among the files of the parts for a chain that holds, over
// blocks whose CRCs are zlib's CRC-32 of their bytes.
#include "combine/chain_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/patterned.h"
#include "support/reference_parts.h"
#include "support/sound_block.h"

namespace qx {
namespace {

using testing::patterned;
using testing::reference_crc32;
using testing::sound_block;

// The file of version a, and b, the same but for a byte in part 2's block.
const std::string file_a = patterned(2500, 7);
const std::string file_b = [] {
  std::string b = file_a;
  b[1500] = static_cast<char>(b[1500] ^ 0x5a);
  return b;
}();
const block_layout layout = whole_block_layout(3, 1000, 2500);

std::string block_of(const std::string& file, int block) {
  return file.substr(static_cast<std::size_t>(block) * 1000,
                     static_cast<std::size_t>(layout.length(block)));
}

// Block `block` of file as a new-style part carries it, with the CRC of
// the file up to its end.
block_choice carried(const std::string& file, int block) {
  const auto end =
      static_cast<std::size_t>(layout.offset(block) + layout.length(block));
  return {nullptr, sound_block(block_of(file, block), true,
                               reference_crc32(file.substr(0, end)))};
}

std::vector<std::size_t> picks(const std::vector<part_choices>& parts) {
  std::vector<std::size_t> p;
  for (std::size_t m = 1; m < parts.size(); ++m) p.push_back(parts[m].pick);
  return p;
}

TEST(ChainSearch, FindsTheChainTheCrcsOfTheFileSoFarAndOfTheWholeFileHold) {
  const std::uint32_t crc_a = reference_crc32(file_a);
  struct {
    const char* what;
    std::vector<std::vector<block_choice>> choices;  // part 1 to 3
    std::optional<std::uint32_t> named;
    bool found;
    std::vector<std::size_t> picks;
  } cases[] = {
      // Part 2 as read first is b's, whose chain holds up to its end:
      // only part 3, which carries a's whole-file CRC, refutes it.
      {"a chain found only by the second choice of part 2",
       {{carried(file_a, 0)},
        {carried(file_b, 1), carried(file_a, 1)},
        {carried(file_a, 2)}},
       std::nullopt,
       true,
       {0, 1, 0}},
      {"no chain: part 3 carries a CRC that neither version's part 2 makes",
       {{carried(file_a, 0), carried(file_b, 0)},
        {carried(file_b, 1), carried(file_a, 1)},
        {{nullptr, sound_block(block_of(file_a, 2), true, crc_a ^ 1u)}}},
       std::nullopt,
       false,
       {0, 0, 0}},
      {"the chain of the file whose CRC the recovery parts name",
       {{carried(file_a, 0)},
        {carried(file_b, 1), carried(file_a, 1)},
        {carried(file_a, 2)}},
       crc_a,
       true,
       {0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<part_choices> parts(1);
    for (const auto& choices : c.choices) parts.push_back({choices, 0});
    EXPECT_EQ(c.found, search_chain(parts, layout, c.named));
    EXPECT_EQ(c.picks, picks(parts));
  }
}

TEST(ChainSearch, AHostileCountOfChoicesMeetsTheStepBudget) {
  // Every part offers many files of bytes of their own; parts 1 and 2
  // carry no CRC of the file so far, and every file of part 3 the CRC of
  // one chain's file: the search tries the chains in order until its
  // budget of steps runs out, so that a chain among the first is found and
  // one among the last is not.
  constexpr std::size_t count = 64;  // 64^3 chains, far past the budget
  const block_layout small = whole_block_layout(3, 16, 48);
  const auto bytes = [](std::size_t m, std::size_t c) {
    return patterned(16, static_cast<std::uint32_t>(m * count + c));
  };
  struct {
    const char* what;
    std::vector<std::size_t> chain;
    bool found;
  } cases[] = {
      {"a chain among the first", {0, 0, 5}, true},
      {"one the budget never reaches",
       {count - 1, count - 1, count - 1},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file;
    for (std::size_t m = 1; m <= 3; ++m) file += bytes(m, c.chain[m - 1]);
    std::vector<part_choices> parts(4);
    for (std::size_t m = 1; m <= 3; ++m)
      for (std::size_t k = 0; k < count; ++k) {
        std::optional<std::uint32_t> so_far;
        if (m == 3) so_far = reference_crc32(file);
        parts[m].choices.push_back(
            {nullptr, sound_block(bytes(m, k), true, so_far)});
      }
    EXPECT_EQ(c.found, search_chain(parts, small, std::nullopt));
    const std::vector<std::size_t> none{0, 0, 0};
    EXPECT_EQ(c.found ? c.chain : none, picks(parts));
  }
}

}  // namespace
}  // namespace qx
