/*
 * Checks the character classes by tables of edge cases and by sweeps over the byte values, which
 * catch a character wrongly let in or left out.
 */
#include "files/char_classes.h"

#include <gtest/gtest.h>

#include <string_view>

namespace qx {
namespace {

TEST(IsWhiteSpace, TheSixOfTheCLocale) {
  constexpr std::string_view white = " \t\n\v\f\r";
  // Starts at -1, the value a stream gives at its end, which must belong to no class.
  for (int b = -1; b < 256; ++b) {
    const bool expected =
        b >= 0 && white.find(static_cast<char>(b)) != std::string_view::npos;
    EXPECT_EQ(expected, is_white_space(b)) << b;
    // The same byte as char: where char is signed, 128 to 255 arrive as negative values and must
    // still not count as white space.
    EXPECT_EQ(expected, is_white_space(static_cast<char>(b))) << b;
  }
}

TEST(HexDigitValue, DigitsAndBothCasesOfAToF) {
  struct row {
    char c;
    int value;
  };
  // The -1 rows include the direct neighbours of the three digit ranges, such as '/' and ':'
  // around 0-9, and '\xC1', which is 'A' with the top bit set.
  const row rows[] = {
      {'0', 0},  {'9', 9},  {'a', 10},  {'f', 15},    {'A', 10},    {'F', 15},
      {'g', -1}, {'G', -1}, {'/', -1},  {':', -1},    {'@', -1},    {'`', -1},
      {'x', -1}, {' ', -1}, {'\0', -1}, {'\xC1', -1}, {'\xFF', -1},
  };
  for (const row& r : rows)
    EXPECT_EQ(r.value, hex_digit_value(r.c)) << static_cast<int>(r.c);
  EXPECT_EQ(-1, hex_digit_value(-1));
  int digits = 0;
  // Each comparison adds 1 or 0, so this counts the bytes accepted as digits: 10 for 0-9 and 6 for
  // each case of a-f, 22 in all.
  for (int b = 0; b < 256; ++b) digits += hex_digit_value(b) >= 0;
  EXPECT_EQ(22, digits);
}

TEST(AsciiLower, OnlyTheLettersAToZChange) {
  struct row {
    char c, lower;
  };
  const row rows[] = {
      {'A', 'a'},       {'M', 'm'},       {'Z', 'z'},       {'a', 'a'},
      {'z', 'z'},       {'@', '@'},       {'[', '['},       {'`', '`'},
      {'{', '{'},       {'0', '0'},       {'_', '_'},       {'\0', '\0'},
      {'\xC4', '\xC4'}, {'\xE4', '\xE4'}, {'\xFF', '\xFF'}, {'\x7F', '\x7F'},
  };
  for (const row& r : rows)
    EXPECT_EQ(r.lower, ascii_lower(r.c)) << static_cast<int>(r.c);
}

TEST(AsciiLower, EveryOtherByteStays) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    // Decided on the int, so the signedness of char has no part in the expected value.
    const bool upper = b >= 'A' && b <= 'Z';
    EXPECT_EQ(upper ? static_cast<char>(b + 32) : c, ascii_lower(c)) << b;
  }
}

}  // namespace
}  // namespace qx
