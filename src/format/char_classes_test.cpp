/*
 * Checks the character tests over the whole byte range and at -1, through int and char arguments
 * alike.
 */
#include "format/char_classes.h"

#include <gtest/gtest.h>

#include <string_view>

namespace qx {
namespace {

TEST(IsWhiteSpace, TheSixOfTheCLocale) {
  constexpr std::string_view white = " \t\n\v\f\r";
  // From 128 on, the cast to char gives a negative value where char is signed; the answer must
  // stay the same.
  for (int b = -1; b < 256; ++b) {
    const bool expected =
        b >= 0 && white.find(static_cast<char>(b)) != std::string_view::npos;
    EXPECT_EQ(expected, is_white_space(b)) << b;
    EXPECT_EQ(expected, is_white_space(static_cast<char>(b))) << b;
  }
}

TEST(HexDigitValue, DigitsAndBothCasesOfAToF) {
  struct row {
    char c;
    int value;
  };
  // Includes the direct neighbours of the three digit ranges, and '\xC1', which is 'A' with the
  // top bit set.
  const row rows[] = {
      {'0', 0},  {'9', 9},  {'a', 10},  {'f', 15},    {'A', 10},    {'F', 15},
      {'g', -1}, {'G', -1}, {'/', -1},  {':', -1},    {'@', -1},    {'`', -1},
      {'x', -1}, {' ', -1}, {'\0', -1}, {'\xC1', -1}, {'\xFF', -1},
  };
  for (const row& r : rows)
    EXPECT_EQ(r.value, hex_digit_value(r.c)) << static_cast<int>(r.c);
  EXPECT_EQ(-1, hex_digit_value(-1));
  int digits = 0;
  for (int b = 0; b < 256; ++b) digits += hex_digit_value(b) >= 0;
  // 10 digits and 6 letters in two cases.
  EXPECT_EQ(22, digits);
}

}  // namespace
}  // namespace qx
