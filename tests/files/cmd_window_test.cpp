// End to end on Windows: qx.exe as a Windows user meets it. The batch files
// of tests/cmd hold the command lines as they are typed in a cmd window;
// cmd runs them, with a console of its own where the console's state is
// what counts. A run started as Explorer starts a file dropped on qx.exe
// is one with a console of its own and nobody else in it.
#if defined(_WIN32)

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixed_timezone.h"
#include "support/patterned.h"
#include "support/reference_parts.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

using names = std::vector<std::string>;

// The scratch folder's absolute name, drive letter first ("C:\...\").
std::string here() {
  std::u8string full = std::filesystem::current_path().u8string();
  return std::string(full.begin(), full.end()) + "\\";
}

// The lines of a text, without their ends.
names lines_of(const std::string& text) {
  names lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != text.npos;
       start = end + 1)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

// Each of pieces, in this order, in text.
void expect_in_order(const std::string& text, const names& pieces) {
  std::size_t at = 0;
  for (const std::string& piece : pieces) {
    std::size_t found = text.find(piece, at);
    ASSERT_NE(text.npos, found) << "missing: " << piece << "\nin:\n" << text;
    at = found + piece.size();
  }
}

bool holds_text(const std::string& name, const std::string& piece) {
  return read_file(name).find(piece) != std::string::npos;
}

class CmdWindow : public ::testing::Test {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;
};

// A German console shows code page 850, and every program run in the
// window relies on it. qx leaves it so, on a success and on a numbered
// end, and its output reaches the screen with the names' letters whatever
// the code page: a set cut on DOS whose name, in code page 850, has a ü.
// (Five runs under wine: about a second.)
TEST_F(CmdWindow, LeavesTheConsolesCodePageAsItWasFound) {
  const reference_set set{std::string(30000, 'd'), 10000, "M\x81LLER.TXT",
                          "19990102030406", 0x2A4320A3};
  for (int k = 1; k <= 3; ++k)
    write_file(set_file_name("muller", 'b', k), set.old_style(k));
  EXPECT_EQ(0, run_batch("code_page.bat", true).exit_code);
  const names probe = lines_of(read_file("probe.txt"));
  ASSERT_FALSE(probe.empty());
  EXPECT_EQ("code page 850", probe[0]);
  auto shown = [&probe](const std::string& line) {
    return std::find(probe.begin(), probe.end(), line) != probe.end();
  };
  EXPECT_TRUE(
      shown("\"m\xC3\xBCller.txt\" (30000 Bytes) erfolgreich zusammengesetzt!"))
      << read_file("probe.txt");
  EXPECT_TRUE(shown("Kann \"fehlt.B01\" nicht finden."))
      << read_file("probe.txt");
  EXPECT_TRUE(file_exists("m\xC3\xBCller.txt"));
}

// The folders of tests/cmd/quoting.bat, each with what it gets; cmd passes
// the lines on as they stand, "C:\Mein Upload\" with its \" as typed.
TEST_F(CmdWindow, AFolderInQuotesKeepsItsTrailingBackslash) {
  write_file("bild.jpg", patterned(25000, 3));
  write_file("Mein Bild.jpg", patterned(25000, 4));
  for (const char* folder : {"Mein Upload", "Mit Optionen", "Mit Blanks",
                             "Ohne Backslash", "Mit Text", "Noch Text"})
    ASSERT_EQ(0, ::mkdir(folder, 0755)) << folder;
  run_result r = run_batch("quoting.bat", false);
  EXPECT_EQ(0, r.exit_code) << r.output;
  // The first and the fourth speak; the others are quiet, their -q kept.
  expect_in_order(
      r.output,
      {"Upload-Datei \"Mein Upload\\bild.upl\" erzeugt.", "exit 0", "exit 0",
       "exit 0", "Upload-Datei \"Ohne Backslash\\bild.upl\" erzeugt.", "exit 0",
       "exit 0", "exit 0"});
  for (const char* folder :
       {"Mein Upload", "Mit Optionen", "Ohne Backslash", "Mit Text"})
    EXPECT_EQ((names{"bild.upl"}), list_files(folder)) << folder;
  EXPECT_EQ(1u, list_files("Mit Blanks").size());
  // -dl: the title lines of the upload file end in LF alone.
  EXPECT_TRUE(holds_text("Mit Optionen/bild.upl", "(splitsize 5000):\n\n"));
  EXPECT_TRUE(
      holds_text("Mit Text/bild.upl", "SP \"Bild\" @ WW bild.b01/05\r"));
  EXPECT_TRUE(
      holds_text("Noch Text/bild.upl", "sag \"hallo\" bitte bild.b01/05\r"));
  EXPECT_EQ((names{"Mein Bild.jpg", "Mein Upload", "Mit Blanks", "Mit Optionen",
                   "Mit Text", "Noch Text", "Ohne Backslash", "bild.jpg",
                   "quoting.bat"}),
            list_files());
}

// A combine into a folder named with its drive, in quotes with a trailing
// backslash, and into an existing folder without one, which the message
// names with one kind of separator.
TEST_F(CmdWindow, ACombineIntoAFolderEitherWay) {
  write_file("bild.jpg", patterned(25000, 5));
  ASSERT_EQ(0, ::mkdir("Mein Ziel", 0755));
  ASSERT_EQ(0, ::mkdir("Ziel ohne", 0755));
  run_result r = run_batch("combine_quoting.bat", false);
  EXPECT_EQ(0, r.exit_code) << r.output;
  expect_in_order(r.output, {"exit 0",
                             "\"Ziel ohne\\bild.jpg\" (25000 Bytes) "
                             "erfolgreich zusammengesetzt!",
                             "exit 0"});
  EXPECT_EQ(read_file("bild.jpg"), read_file("Mein Ziel/bild.jpg"));
  EXPECT_EQ(read_file("bild.jpg"), read_file("Ziel ohne/bild.jpg"));
}

// Typed in a cmd window, a part with its folder is rebuilt in the working
// directory; dropped on qx.exe, beside its parts.
TEST_F(CmdWindow, ADroppedPartIsRebuiltBesideItsParts) {
  const reference_set ref{patterned(15000, 9), 5000, "bild.jpg",
                          "20000310120000"};
  ASSERT_EQ(0, ::mkdir("Funk", 0755));
  auto write_parts = [&ref] {
    for (int k = 1; k <= 3; ++k)
      write_file(set_file_name("Funk/bild", 'b', k), ref.new_style(k));
  };
  write_parts();
  EXPECT_EQ(0, run_batch("in_window.bat", true).exit_code);
  EXPECT_EQ((names{"Funk", "bild.jpg", "in_window.bat"}), list_files());
  EXPECT_EQ((names{}), list_files("Funk"));
  ::remove("bild.jpg");

  write_parts();
  EXPECT_EQ(0, run_binary_in_console({here() + "Funk\\bild.b01"}));
  EXPECT_EQ((names{"Funk", "in_window.bat"}), list_files());
  EXPECT_EQ((names{"bild.jpg"}), list_files("Funk"));
  EXPECT_TRUE(ref.source == read_file("Funk/bild.jpg"));
}

TEST_F(CmdWindow, ADroppedSourceIsCutBesideItself) {
  ASSERT_EQ(0, ::mkdir("Funk", 0755));
  write_file("Funk/bild.jpg", patterned(25000, 10));
  EXPECT_EQ(0, run_binary_in_console({here() + "Funk\\bild.jpg"}));
  EXPECT_EQ((names{"Funk"}), list_files());
  EXPECT_EQ((names{"bild.b01", "bild.b02", "bild.jpg"}), list_files("Funk"));
}

}  // namespace
}  // namespace qx::testing

#endif
