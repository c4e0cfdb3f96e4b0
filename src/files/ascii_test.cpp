/*
 * Checks ascii_lower first on chosen edge cases, then on all 256 byte values.
 */
#include "files/ascii.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(AsciiLower, OnlyTheLettersAToZChange) {
  struct row {
    char c, lower;
  };
  // '@' and '[' border A-Z, '`' and '{' border a-z, so a range one too wide shows up here.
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
    const bool upper = b >= 'A' && b <= 'Z';
    // Upper and lower case lie 32 apart in ASCII: 'A' is 65, 'a' is 97.
    EXPECT_EQ(upper ? static_cast<char>(b + 32) : c, ascii_lower(c)) << b;
  }
}

}  // namespace
}  // namespace qx
