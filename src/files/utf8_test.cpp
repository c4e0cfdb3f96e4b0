/*
 * Pins down which byte sequences count as well formed, and how decoding, encoding and cutting
 * treat the rest. The cases sit on both sides of each limit, such as U+07FF and U+0800, where the
 * sequence length changes. Malformed input is expected to be taken one byte at a time.
 */
#include "files/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace qx {
namespace {

TEST(Utf8, ShortestSequencesOfScalarValuesAreWellFormed) {
  // The bytes are a std::string so that the NUL case can carry its length; a plain literal would
  // end at the NUL.
  struct {
    const char* what;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"empty", "", true},
      {"ASCII", "readme.txt", true},
      {"NUL and DEL", std::string("a\0\x7F", 3), true},
      {"U+0080", "\xC2\x80", true},
      {"U+07FF", "\xDF\xBF", true},
      {"U+0800", "\xE0\xA0\x80", true},
      {"U+D7FF, below the surrogates", "\xED\x9F\xBF", true},
      {"U+E000, above them", "\xEE\x80\x80", true},
      {"U+FFFF", "\xEF\xBF\xBF", true},
      {"U+10000", "\xF0\x90\x80\x80", true},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
      {"a lone continuation byte", "\x80", false},
      {"a lead byte at the end", "a\xC3", false},
      {"a lead byte before ASCII",
       "\xC3"
       "a",
       false},
      {"overlong U+002F in two", "\xC0\xAF", false},
      {"overlong U+007F in two", "\xC1\xBF", false},
      {"overlong U+07FF in three", "\xE0\x9F\xBF", false},
      {"overlong U+FFFF in four", "\xF0\x8F\xBF\xBF", false},
      {"surrogate U+D800", "\xED\xA0\x80", false},
      {"surrogate U+DFFF", "\xED\xBF\xBF", false},
      {"U+110000", "\xF4\x90\x80\x80", false},
      {"a five-byte lead", "\xF8\x88\x80\x80\x80", false},
      {"0xFF", "\xFF", false},
      {"three bytes of four", "\xF0\x9F\x98", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.valid, valid_utf8(c.bytes)) << c.what;
}

TEST(Utf8, FrontCharacterAndItsLength) {
  utf8_char c = front_utf8_char("\xE2\x82\xAC!");
  EXPECT_TRUE(c.well_formed);
  EXPECT_EQ(char32_t{0x20AC}, c.code);
  EXPECT_EQ(3u, c.length);
  // The second byte is a valid continuation but the third is not, so only the lead is taken:
  // length 1, not 2, with the lead's own value as code.
  c = front_utf8_char("\xE2\x82!");
  EXPECT_FALSE(c.well_formed);
  EXPECT_EQ(char32_t{0xE2}, c.code);
  EXPECT_EQ(1u, c.length);
}

TEST(Utf8, AppendsEachLength) {
  std::string out;
  // One value for each sequence length, from one byte to four.
  for (char32_t code : {U'A', U'\u00FC', U'\u20AC', U'\U0001F600'})
    append_utf8(out, code);
  EXPECT_EQ("A\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80", out);
}

TEST(Utf8, PrefixCountsCharactersNotBytes) {
  // Four characters take six bytes here, 1 + 1 + 2 + 2. The literal is split because e is a hex
  // digit and would otherwise join the \x9F escape.
  EXPECT_EQ("gr\xC3\xB6\xC3\x9F", utf8_prefix("gr\xC3\xB6\xC3\x9F"
                                              "e",
                                              4));
  // A count beyond the end gives the whole text.
  EXPECT_EQ("ab", utf8_prefix("ab", 80));
  // A byte of no sequence counts as one character.
  EXPECT_EQ(
      "\xC3"
      "a",
      utf8_prefix("\xC3"
                  "ab",
                  2));
  EXPECT_EQ("", utf8_prefix("abc", 0));
}

}  // namespace
}  // namespace qx
