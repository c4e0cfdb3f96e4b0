#include "files/wide_console_buffer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace qx {
namespace {

// What a console was handed, piece by piece.
struct handed {
  std::vector<std::u16string> pieces;
  bool fails = false;

  wide_console_buffer::writer writer() {
    return [this](std::u16string_view piece) {
      pieces.emplace_back(piece);
      return !fails;
    };
  }
  std::u16string all() const {
    std::u16string text;
    for (const std::u16string& p : pieces) text += p;
    return text;
  }
};

// A name of every length of sequence: "Müller € 𝄞\n" (U+00FC in two
// bytes, U+20AC in three, U+1D11E in four, a surrogate pair in UTF-16).
const std::string text = "M\xC3\xBCller \xE2\x82\xAC \xF0\x9D\x84\x9E\n";
const std::u16string wide = u"M\u00FCller \u20AC \U0001D11E\n";

TEST(WideConsoleBuffer, HandsOnWholeCharactersWhereverTheWritesCutThem) {
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    handed console;
    wide_console_buffer buffer(console.writer());
    std::ostream out(&buffer);
    out << text.substr(0, cut) << std::flush;
    // What was handed so far holds no character in halves.
    for (const std::u16string& piece : console.pieces)
      EXPECT_EQ(piece, wide.substr(0, piece.size())) << "cut at " << cut;
    out << text.substr(cut) << std::flush;
    EXPECT_EQ(wide, console.all()) << "cut at " << cut;
  }
}

TEST(WideConsoleBuffer, AByteOfNoSequenceIsAReplacementCharacter) {
  struct {
    const char* what;
    std::string bytes;
    std::u16string shown;
  } cases[] = {
      {"a byte of code page 850", "M\x81LLER", u"M\uFFFDLLER"},
      {"a lone continuation byte", "a\x80z", u"a\uFFFDz"},
      {"a surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"a lead byte before ASCII", "\xC3z", u"\uFFFDz"},
  };
  for (const auto& c : cases) {
    handed console;
    wide_console_buffer buffer(console.writer());
    std::ostream out(&buffer);
    out << c.bytes << std::flush;
    EXPECT_EQ(c.shown, console.all()) << c.what;
  }
}

// A sequence cut off at the end waits for a flush that completes it; the
// stream's end hands it on as what it is.
TEST(WideConsoleBuffer, ACutSequenceWaitsUntilTheEnd) {
  handed console;
  {
    wide_console_buffer buffer(console.writer());
    std::ostream out(&buffer);
    out << "ab\xE2\x82" << std::flush;
    EXPECT_EQ(u"ab", console.all());
  }
  EXPECT_EQ(u"ab\uFFFD\uFFFD", console.all());
}

// Long output goes on in pieces while it is written, without a flush.
TEST(WideConsoleBuffer, LongOutputGoesOnInPieces) {
  handed console;
  wide_console_buffer buffer(console.writer());
  std::ostream out(&buffer);
  for (int i = 0; i < 5000; ++i) out << "\xC3\xBC";  // 5000 times "ü"
  EXPECT_FALSE(console.pieces.empty());
  out << std::flush;
  EXPECT_EQ(std::u16string(5000, u'\u00FC'), console.all());
}

TEST(WideConsoleBuffer, AConsoleThatTakesNothingFailsTheStream) {
  handed console;
  console.fails = true;
  wide_console_buffer buffer(console.writer());
  std::ostream out(&buffer);
  out << "gone" << std::flush;
  EXPECT_TRUE(out.bad());
}

}  // namespace
}  // namespace qx
