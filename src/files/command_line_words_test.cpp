#include "files/command_line_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qx {
namespace {

using words = std::vector<std::string>;

struct line_case {
  const char* line;
  words expected;
};

void expect_words(const std::vector<line_case>& cases) {
  for (const line_case& c : cases)
    EXPECT_EQ(c.expected, command_line_words(c.line)) << c.line;
}

// Lines as a user types them in cmd, and the words qx reads from them.
TEST(CommandLineWords, AFolderInQuotesKeepsItsTrailingBackslash) {
  expect_words({
      {R"(qx bild.jpg -5 -u "C:\Mein Upload\")",
       {"qx", "bild.jpg", "-5", "-u", R"(C:\Mein Upload\)"}},
      // The options behind it stay options.
      {R"(qx bild.jpg -5 -u "C:\Mein Upload\" -q)",
       {"qx", "bild.jpg", "-5", "-u", R"(C:\Mein Upload\)", "-q"}},
      {R"(qx "C:\Funk\Mein Bild.jpg" -5 -u "D:\Mein Upload\" -q -dl)",
       {"qx", R"(C:\Funk\Mein Bild.jpg)", "-5", "-u", R"(D:\Mein Upload\)",
        "-q", "-dl"}},
      // Two of them, and one behind a tab.
      {"qx \"C:\\Funk\\bild.b01\" -u \"C:\\Mein Ziel\\\"\t-t",
       {"qx", R"(C:\Funk\bild.b01)", "-u", R"(C:\Mein Ziel\)", "-t"}},
      {R"(qx bild.jpg -u "C:\Mein Upload\" -sf "C:\Vor lagen\send.txt")",
       {"qx", "bild.jpg", "-u", R"(C:\Mein Upload\)", "-sf",
        R"(C:\Vor lagen\send.txt)"}},
      // A share, and a drive's root.
      {R"(qx "\\server\Mein Upload\" -q)",
       {"qx", R"(\\server\Mein Upload\)", "-q"}},
      {R"(qx bild.b01 -u "D:\")", {"qx", "bild.b01", "-u", R"(D:\)"}},
      // Written as the system wants it, the backslash doubled.
      {R"(qx bild.jpg -u "C:\Mein Upload\\" -q)",
       {"qx", "bild.jpg", "-u", R"(C:\Mein Upload\)", "-q"}},
      // A folder without a trailing backslash, and one without quotes.
      {R"(qx bild.jpg -u "C:\Mein Upload" -q)",
       {"qx", "bild.jpg", "-u", R"(C:\Mein Upload)", "-q"}},
      {R"(qx bild.jpg -u C:\upload\ -q)",
       {"qx", "bild.jpg", "-u", R"(C:\upload\)", "-q"}},
      // The program under its full name in quotes.
      {R"("C:\Program Files\qx\qx.exe" "C:\Funk\bild.b01")",
       {R"(C:\Program Files\qx\qx.exe)", R"(C:\Funk\bild.b01)"}},
  });
}

// A quote that the text holds stays one wherever the line's quotes come out
// balanced only that way.
TEST(CommandLineWords, AQuoteOfTheTextStaysAQuote) {
  expect_words({
      {R"(qx bild.jpg -s "SP \"Bild\" @ WW")",
       {"qx", "bild.jpg", "-s", R"(SP "Bild" @ WW)"}},
      // Escaped quotes followed by blanks, inside quotes closed later.
      {R"(qx bild.jpg -s "sag \"hallo\" bitte")",
       {"qx", "bild.jpg", "-s", R"(sag "hallo" bitte)"}},
      {R"(qx bild.jpg -s "a \" b \" c" -q)",
       {"qx", "bild.jpg", "-s", R"(a " b " c)", "-q"}},
      // A folder in front of such a text, and behind it.
      {R"(qx bild.jpg -u "C:\up\" -s "sag \"hallo\" bitte")",
       {"qx", "bild.jpg", "-u", R"(C:\up\)", "-s", R"(sag "hallo" bitte)"}},
      {R"(qx bild.jpg -s "sag \"hallo\" bitte" -u "C:\up\")",
       {"qx", "bild.jpg", "-s", R"(sag "hallo" bitte)", "-u", R"(C:\up\)"}},
      // Outside quotes an escaped quote is the text's.
      {R"(qx bild.jpg -s SP\" -q)", {"qx", "bild.jpg", "-s", "SP\"", "-q"}},
  });
}

// Where the folder rule has nothing to do, the system's rules (as
// CommandLineToArgvW applies them since Windows 7, worked out by hand).
TEST(CommandLineWords, OtherwiseTheSystemsRules) {
  expect_words({
      {"qx", {"qx"}},
      {"qx  a\t\tb  ", {"qx", "a", "b"}},
      {R"(qx "" a)", {"qx", "", "a"}},
      {R"(qx a\\b "a\\b")", {"qx", R"(a\\b)", R"(a\\b)"}},
      {R"(qx a\\\"b)", {"qx", R"(a\"b)"}},
      {R"(qx a\\\\"b c")", {"qx", R"(a\\b c)"}},
      // Two quotes inside quotes: a quote of the text, and the quotes
      // closed (the next one opens them again).
      {R"(qx "a""b" c)", {"qx", R"(a"b c)"}},
      {R"(qx """a b""")", {"qx", R"("a)", R"(b")"}},
      {R"(qx a"b c"d e)", {"qx", "ab cd", "e"}},
      {R"(qx "a b)", {"qx", "a b"}},
      {R"("q x"y z)", {"q x", "y", "z"}},
      {"", {""}},
  });
}

}  // namespace
}  // namespace qx
