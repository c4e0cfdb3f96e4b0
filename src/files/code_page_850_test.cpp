#include "files/code_page_850.h"

#include <gtest/gtest.h>

#include <string>

#include "files/utf8.h"

#if !defined(_WIN32)
#include <iconv.h>
#endif

namespace qx {
namespace {

TEST(CodePage850, GermanNamesOfDosTimes) {
  struct {
    const char* bytes;
    const char* utf8;
  } cases[] = {
      {"M\x81ller.txt", "M\xC3\xBCller.txt"},  // ü U+00FC
      {"Gr\x94\xE1"
       "e.doc",
       "Gr\xC3\xB6\xC3\x9F"
       "e.doc"},  // ö U+00F6, ß U+00DF
      {"\x8E"
       "rger",
       "\xC3\x84rger"},  // Ä U+00C4
      {"\x99"
       "l.txt",
       "\xC3\x96l.txt"},  // Ö U+00D6
      {"\x9A"
       "BER.TXT",
       "\xC3\x9C"
       "BER.TXT"},                 // Ü U+00DC
      {"K\x84se", "K\xC3\xA4se"},  // ä U+00E4
      // Beyond Latin-1: ƒ U+0192, ░ U+2591, ■ U+25A0; 0xFF is U+00A0.
      {"\x9F\xB0\xFE\xFF", "\xC6\x92\xE2\x96\x91\xE2\x96\xA0\xC2\xA0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.utf8, utf8_or_cp850(c.bytes)) << c.bytes;
}

TEST(CodePage850, ValidUtf8IsKept) {
  for (const char* name :
       {"", "readme.txt", "M\xC3\xBCller.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt",
        "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF\xEE\x80\x80"})
    EXPECT_EQ(name, utf8_or_cp850(name));
}

TEST(CodePage850, AnyInvalidSequenceMakesTheWholeNameCodePage850) {
  struct {
    const char* what;
    const char* bytes;
    const char* utf8;
  } cases[] = {
      // └ U+2514, » U+00BB
      {"overlong in two", "\xC0\xAF", "\xE2\x94\x94\xC2\xBB"},
      // Ó U+00D3, Ç U+00C7, » U+00BB
      {"overlong in three", "\xE0\x80\xAF", "\xC3\x93\xC3\x87\xC2\xBB"},
      // Ý U+00DD, á U+00E1, Ç U+00C7
      {"a surrogate", "\xED\xA0\x80", "\xC3\x9D\xC3\xA1\xC3\x87"},
      // ¶ U+00B6, É U+00C9, Ç U+00C7 twice
      {"above U+10FFFF", "\xF4\x90\x80\x80",
       "\xC2\xB6\xC3\x89\xC3\x87\xC3\x87"},
      // ├ U+251C
      {"cut short", "a\xC3", "a\xE2\x94\x9C"},
      // A valid ü does not stay when another byte is no sequence: ├ U+251C,
      // ╝ U+255D, ü U+00FC.
      {"valid and not", "\xC3\xBC\x81", "\xE2\x94\x9C\xE2\x95\x9D\xC3\xBC"},
      // ° U+00B0
      {"a five-byte lead", "\xF8", "\xC2\xB0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.utf8, utf8_or_cp850(c.bytes)) << c.what;
}

TEST(CodePage850, NameCutInsideItsLastCharacterStaysUtf8) {
  // The header reader keeps name_text_limit (279) bytes of a name line.
  const std::string a276(276, 'a'), a277(277, 'a'), a278(278, 'a');
  struct {
    const char* what;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"whole", a277 + "\xC3\xBC", a277 + "\xC3\xBC"},
      {"one byte of two", a278 + "\xC3", a278},
      {"two bytes of three", a277 + "\xE2\x82", a277},
      {"three bytes of four", a276 + "\xF0\x9F\x98", a276},
      // Bytes that no continuation makes a character: code page 850, the
      // a's as they are. ü U+00FC; Ó U+00D3, Ç U+00C7.
      {"a lone continuation", a278 + "\x81", a278 + "\xC3\xBC"},
      {"no sequence's front", a277 + "\xE0\x80", a277 + "\xC3\x93\xC3\x87"},
      // Shorter, the name was not cut: DOS's "Fluß" (ß 0xE1) stays whole.
      {"a DOS name", "FLU\xE1", "FLU\xC3\x9F"},
      {"short, one byte of two", "ab\xC3", "ab\xE2\x94\x9C"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.utf8, utf8_or_cp850(c.bytes)) << c.what;
}

TEST(CodePage850, LowerHalfIsAscii) {
  for (unsigned b = 0; b < 0x80; ++b)
    EXPECT_EQ(char32_t{b}, cp850_char(static_cast<unsigned char>(b))) << b;
}

TEST(CodePage850, NamesGoIntoHeadersInCodePage850WhereDosCanReadThem) {
  struct {
    const char* what;
    const char* name;
    const char* bytes;
  } cases[] = {
      {"ASCII", "bild.jpg", "bild.jpg"},
      {"empty", "", ""},
      // ü 0x81, ö 0x94, ß 0xE1, Ä 0x8E, é 0x82: as cases above read them.
      {"German", "M\xC3\xBCller B.jpg", "M\x81ller B.jpg"},
      {"German letters",
       "Gr\xC3\xB6\xC3\x9F"
       "e.doc",
       "Gr\x94\xE1"
       "e.doc"},
      {"capital", "\xC3\x84rger",
       "\x8E"
       "rger"},
      {"box and sign", "\xE2\x96\x91\xC2\xA0", "\xB0\xFF"},
      // Characters code page 850 lacks: the name stays UTF-8. Euro sign
      // U+20AC, Greek Omega U+03A9, Japanese U+65E5.
      {"euro", "5\xE2\x82\xAC.txt", "5\xE2\x82\xAC.txt"},
      {"Greek", "\xCE\xA9mega", "\xCE\xA9mega"},
      {"Japanese", "\xE6\x97\xA5.txt", "\xE6\x97\xA5.txt"},
      {"one lacking is enough", "\xC3\xBC\xE2\x82\xAC", "\xC3\xBC\xE2\x82\xAC"},
      // ß ü é are E1 81 82 in code page 850, a well-formed UTF-8 sequence
      // (U+1042) that would be read as such: the name stays UTF-8.
      {"850 bytes that are UTF-8", "\xC3\x9F\xC3\xBC\xC3\xA9",
       "\xC3\x9F\xC3\xBC\xC3\xA9"},
      // Not UTF-8 at all: kept as it is.
      {"not UTF-8", "M\x81ller", "M\x81ller"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.bytes, cp850_or_utf8(c.name)) << c.what;
}

// Whatever a header is given for a name, utf8_or_cp850 reads it back as
// that name: every pair of characters of the upper half behind "a".
TEST(CodePage850, WhatAHeaderCarriesReadsBackAsTheName) {
  int in_850 = 0;
  for (unsigned x = 0x80; x <= 0xFF; ++x) {
    for (unsigned y = 0x80; y <= 0xFF; ++y) {
      std::string name = "a";
      append_utf8(name, cp850_char(static_cast<unsigned char>(x)));
      append_utf8(name, cp850_char(static_cast<unsigned char>(y)));
      const std::string bytes = cp850_or_utf8(name);
      ASSERT_EQ(name, utf8_or_cp850(bytes)) << std::hex << x << " " << y;
      if (bytes.size() == 3) {
        EXPECT_EQ(
            std::string({'a', static_cast<char>(x), static_cast<char>(y)}),
            bytes);
        ++in_850;
      }
    }
  }
  // Only a two-byte lead C2..DF before a continuation byte 80..BF reads as
  // UTF-8, 30 x 64 pairs; the leads E0..F4 lack the rest of their sequence.
  EXPECT_EQ(128 * 128 - 30 * 64, in_850);
}

TEST(CodePage850, EveryByteOfTheUpperHalfIsFoundAgain) {
  for (unsigned b = 0; b <= 0xFF; ++b)
    EXPECT_EQ(std::optional<unsigned char>(static_cast<unsigned char>(b)),
              cp850_byte(cp850_char(static_cast<unsigned char>(b))))
        << b;
  EXPECT_EQ(std::nullopt, cp850_byte(0x20AC));
  EXPECT_EQ(std::nullopt, cp850_byte(0x00C0 - 0x40));  // U+0080, a control
}

// The upper half against the C library's own table of the code page.
TEST(CodePage850, UpperHalfAgreesWithIconv) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs iconv(3) with the code page CP850 (glibc)";
#else
  iconv_t to_utf8 = iconv_open("UTF-8", "CP850");
  if (to_utf8 == reinterpret_cast<iconv_t>(-1))
    GTEST_SKIP() << "needs iconv(3) with the code page CP850 (glibc)";
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* in_at = in;
    char* out_at = out;
    std::size_t in_left = 1, out_left = sizeof out;
    ASSERT_NE(static_cast<std::size_t>(-1),
              iconv(to_utf8, &in_at, &in_left, &out_at, &out_left))
        << b;
    std::string ours;
    append_utf8(ours, cp850_char(static_cast<unsigned char>(b)));
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(out_at - out)), ours)
        << std::hex << b;
  }
  iconv_close(to_utf8);
#endif
}

}  // namespace
}  // namespace qx
