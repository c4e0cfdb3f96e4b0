/*
 * Checks the append and load helpers against fixed byte sequences, so that the machine's own order
 * cannot hide a mistake.
 */
#include "arith/byte_order.h"

#include <gtest/gtest.h>

#include <string>

namespace qx {
namespace {

using namespace std::string_literals;

TEST(ByteOrder, LittleEndianWordsLowByteFirst) {
  std::string bytes;
  append_u16_le(bytes, 0x6569);
  append_u32_le(bytes, 0x24E47BC6);
  EXPECT_EQ("\x69\x65\xC6\x7B\xE4\x24"s, bytes);
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  EXPECT_EQ(0x6569, load_u16_le(p));
  EXPECT_EQ(0x24E47BC6u, load_u32_le(p + 2));
}

// Bytes from 0x80 up would spoil the bits above them if they were sign-extended.
TEST(ByteOrder, HighBitsOfEveryByteKept) {
  const std::uint8_t bytes[] = {0xFF, 0x80, 0x01, 0xFE};
  EXPECT_EQ(0x80FF, load_u16_le(bytes));
  EXPECT_EQ(0xFE0180FFu, load_u32_le(bytes));
  EXPECT_EQ(0xFF8001FEu, load_u32_be(bytes));
}

}  // namespace
}  // namespace qx
