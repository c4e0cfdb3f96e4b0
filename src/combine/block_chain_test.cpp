// The CRC-32 of the file up to each part's end, folded from the blocks',
// against zlib's CRC-32 of the bytes themselves.
#include "combine/block_chain.h"

#include <gtest/gtest.h>

#include <string>

#include "support/patterned.h"
#include "support/reference_parts.h"
#include "support/sound_block.h"

namespace qx {
namespace {

using testing::patterned;
using testing::reference_crc32;
using testing::sound_block;

// Blocks of 1000, 1000 and 500 bytes make the file. Only the chain result differs between the
// cases: the whole CRC is folded from the blocks' own CRCs, so what part 2 carries cannot change
// it.
TEST(BlockChain, FoldsTheBlocksIntoTheFileUpToEachEnd) {
  const std::string file = patterned(2500, 7);
  const block_layout layout = whole_block_layout(3, 1000, 2500);
  struct {
    const char* what;
    bool new_style;
    std::uint32_t second_carries;  // what part 2 says of the file so far
    bool chain;
  } cases[] = {
      {"new-style parts whose chain holds", true,
       reference_crc32(file.substr(0, 2000)), true},
      {"part 2 carrying another version's CRC", true,
       reference_crc32(file.substr(0, 2000)) ^ 1u, false},
      {"old-style parts, which carry none", false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Four elements for three parts, since element 0 is not used.
    set_parts parts(4);
    for (std::size_t b = 0; b < 3; ++b) {
      const std::size_t end = std::min<std::size_t>(2500, (b + 1) * 1000);
      // Stays empty for old-style parts, which makes chain_holds fail at part 1 while whole_holds
      // still passes.
      std::optional<std::uint32_t> so_far;
      if (c.new_style)
        so_far =
            b == 1 ? c.second_carries : reference_crc32(file.substr(0, end));
      parts[b + 1].state = sound_block(file.substr(b * 1000, end - b * 1000),
                                       c.new_style, so_far);
    }
    EXPECT_EQ(reference_crc32(file), whole_crc(parts, layout));
    // The last block is cut short by the file's end: 2500 - 2 * 1000 = 500.
    EXPECT_EQ(500, block_length(parts[3].state, layout, 2));
    EXPECT_EQ(c.chain, chain_holds(parts, layout));
    EXPECT_TRUE(all_whole(parts, 3));
    // Holds even with part 2's CRC altered, as only the last part's is compared.
    EXPECT_TRUE(whole_holds(parts, layout, std::nullopt));
  }
}

// The last part carries 0x1234. A computed 0x4321 then passes only if the recovery parts name that
// same value, and an old-style last part accepts it without any name.
TEST(BlockChain, TheWholeFileCrcHoldsByTheLastPartOrByTheRecoveryParts) {
  const block_state last = sound_block("tail", true, 0x1234u);
  EXPECT_TRUE(whole_crc_holds(0x1234u, last, std::nullopt));
  EXPECT_FALSE(whole_crc_holds(0x4321u, last, std::nullopt));
  EXPECT_TRUE(whole_crc_holds(0x4321u, last, 0x4321u));
  EXPECT_FALSE(whole_crc_holds(0x4321u, last, 0x1111u));
  EXPECT_TRUE(
      whole_crc_holds(0x4321u, sound_block("tail", false, {}), std::nullopt));
}

}  // namespace
}  // namespace qx
