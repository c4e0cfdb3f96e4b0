/*
 * Checks the exact bytes show_message prints for a message number, a mode and a set of buffers. A
 * helper turns each test mode into settings, and print_mode_of turns these into the print mode, so
 * both functions are tested together. A table covers the modes, the buffers and numbers outside
 * the catalogue; two further tests look at the usage text and at printing the same message twice.
 */
#include "common/messages.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace qx {
namespace {

// quiet_shell sets both flags at once, to show that shell mode wins over quiet.
enum class mode { german, english, quiet, shell, quiet_shell };

// Builds the settings that lead to the mode. German stays on in the quiet and shell modes, as only
// english turns it off.
settings settings_for(mode m) {
  settings s;
  s.lang_german = m != mode::english;
  s.quiet = m == mode::quiet || m == mode::quiet_shell;
  // The shell flag is added with "or", which keeps whatever other flags a fresh settings object
  // holds.
  if (m == mode::shell || m == mode::quiet_shell) s.option_flags |= OPT_SHELL;
  return s;
}

// One call and the whole output it must give, compared byte for byte, with line breaks and bells
// included.
struct message_case {
  mode m;
  int n;
  message_buffers args;
  std::string want;
};

const message_buffers none{};
// Three different values, so that a buffer printed in the wrong place shows up in the comparison.
const message_buffers abc{"a1", "b2", "c3"};

// A shell line is "[QX]:", the number, a space and the filled shell text. For message 0 that text
// adds a line break of its own: "0" gives one break in all, "10\n" gives two. Message 13 shows a
// shell row that leaves out the second buffer: "0A", "10" and "20000" print as "0A 20000".
const message_case cases[] = {
    // Message 0 carries the exit code, but only in shell mode.
    {mode::german, 0, {"10\n", "", ""}, ""},
    {mode::english, 0, {"10\n", "", ""}, ""},
    {mode::shell, 0, {"10\n", "", ""}, "[QX]:0 10\n\n"},
    {mode::shell, 0, {"0", "", ""}, "[QX]:0 0\n"},
    {mode::quiet_shell, 0, {"1\n", "", ""}, "[QX]:0 1\n\n"},
    // Texts and the buffers their rows name.
    {mode::german, 5, abc, "\nKann \"a1\" nicht finden.\n"},
    {mode::english, 5, abc, "\nCannot find \"a1\"\n"},
    {mode::german, 100, abc, "\nKann \"a1\" nicht finden.\n"},
    {mode::english, 100, abc, "\nCannot find \"a1\"\n"},
    {mode::shell, 5, abc, "[QX]:5 \"a1\"\n"},
    {mode::german, 13, abc, "in a1 (dez b2) Teile zu c3 Bytes\n\n"},
    {mode::english, 13, abc, "into a1 (dec b2) parts of c3 bytes\n\n"},
    {mode::shell, 13, {"0A", "10", "20000"}, "[QX]:13 0A 20000\n"},
    {mode::english, 109, abc,
     "\n\n\"a1\" (b2 Bytes) successfully recombined!\n\nDone.\n"},
    {mode::shell, 109, abc, "[QX]:109 \"a1\" b2\n"},
    {mode::shell, 202, abc, "[QX]:202 \"a1\"\n"},
    {mode::shell, 18, abc, "[QX]:18 \"a1.upl\"\n"},
    {mode::shell, 7, abc, "[QX]:7 a1\n"},
    {mode::shell, 111, abc, "[QX]:111 a1\n"},
    {mode::german, 111, abc, "a1"},
    {mode::german, 12, abc, "\n"},
    {mode::shell, 12, abc, "[QX]:12 \n"},
    {mode::german, 9, none,
     "\nAngeforderte Teilnummer hoeher als Gesamtzahl Teile!"},
    {mode::shell, 9, none, "[QX]:9 \n"},
    {mode::english, 200, abc, "\a\nCan't get timestamp of file \"a1\"!\n"},
    {mode::german, 22, abc,
     "\n\"a1\" ist selbst ein Teil. Zusammensetzen mit: qx b2\n"},
    {mode::english, 22, abc,
     "\n\"a1\" is itself a part. To rebuild the file: qx b2\n"},
    {mode::shell, 22, abc, "[QX]:22 \"a1\" \"b2\"\n"},
    // A buffer's own "%" is printed as it stands.
    {mode::english, 111, {"100%s%d", "", ""}, "100%s%d"},
    // The banner.
    {mode::german, 400, none, "\nBinaerer Dateisplitter V2.00g"},
    {mode::english, 400, none, "\nBinary file splitter V2.00g"},
    {mode::german, 402, none, "(DOS_8.3_Dateinamen)"},
    {mode::english, 402, none, "(DOS_8.3_filenames)"},
    {mode::english, 404, none, "/VORNIK (20000310)\n\n"},
    {mode::shell, 400, none, "[QX]:400 2.00g\n"},
    {mode::shell, 401, none, "[QX]:401 \n"},
    {mode::shell, 402, none, "[QX]:402 \n"},
    {mode::shell, 404, none, "[QX]:404 20000310\n"},
    {mode::english, 401, none, "(long filenames)"},
    // A number outside the catalogue.
    {mode::german, 3, abc, "\n\n\aUnkown message number 3\n\n"},
    {mode::english, 3, abc, "\n\n\aUnkown message number 3\n\n"},
    {mode::english, -7, none, "\n\n\aUnkown message number -7\n\n"},
    {mode::shell, 3, abc, "[QX]:3 \n"},
    {mode::quiet, 3, abc, ""},
    // Quiet mode prints nothing at all, errors and usage included.
    {mode::quiet, 5, abc, ""},
    {mode::quiet, 301, none, ""},
    {mode::quiet, 302, none, ""},
    {mode::quiet_shell, 301, none, "[QX]:301 \n"},
};

TEST(ShowMessage, PrintsInEveryMode) {
  for (const auto& c : cases) {
    // All cases share one expectation, so the trace names the message and the mode of the one that
    // fails.
    SCOPED_TRACE("message " + std::to_string(c.n) + " mode " +
                 std::to_string(static_cast<int>(c.m)));
    // A new stream for each case keeps the output of earlier cases out of the comparison.
    std::ostringstream out;
    show_message(out, print_mode_of(settings_for(c.m)), c.args, c.n);
    EXPECT_EQ(c.want, out.str());
  }
}

// The buffers passed are empty, so the 30000 in the usage text cannot come from them. Only the
// line with the figure is searched for, which leaves the rest of the long text free to change.
TEST(ShowMessage, UsageTextShowsFixedDefaultSize) {
  std::ostringstream german, english;
  show_message(german, print_mode_of(settings_for(mode::german)), none, 302);
  show_message(english, print_mode_of(settings_for(mode::english)), none, 302);
  EXPECT_NE(std::string::npos,
            german.str().find("  qx test.exe         Datei in Teile von "
                              "ungefaer 30000 Bytes zerteilen.\n"));
  EXPECT_NE(std::string::npos,
            english.str().find("Examples: qx test.exe         Split into "
                               "parts of ROUGHLY 30000 bytes.\n"));
}

// Printing does not use up the buffers: the second call gives the same bytes, appended behind the
// first on the same stream.
TEST(ShowMessage, RepeatsPrintTwice) {
  std::ostringstream out;
  show_message(out, print_mode_of(settings_for(mode::english)), abc, 17);
  show_message(out, print_mode_of(settings_for(mode::english)), abc, 17);
  EXPECT_EQ("a1\"\na1\"\n", out.str());
}

}  // namespace
}  // namespace qx
