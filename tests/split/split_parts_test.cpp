// End to end: the part files a split leaves, byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/console_text.h"
#include "support/fixed_timezone.h"
#include "support/patterned.h"
#include "support/reference_parts.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

using namespace std::string_literals;
using names = std::vector<std::string>;

// Runs whole splits in a scratch directory and compares file names, console text and part contents
// with what the format defines. The expected bytes come from two sides: literals spelled out for a
// file of 12000 bytes, and reference_set, which builds the parts from the source, the split size,
// the name and the time. The time zone is fixed because the source's modification time goes into
// the header as calendar digits, which would otherwise depend on the machine. Tests that compare
// whole parts therefore set the file's time before the run.
constexpr std::int64_t demo_mtime = 899566212;  // 1998-07-04 15:30:12 UTC

class SplitParts : public ::testing::Test {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;

  // At 5000 bytes a part this gives 5000, 5000 and 2000 bytes. set_mtime has to follow write_file,
  // since writing sets the modification time anew.
  void make_demo() {
    write_file("demo.txt", std::string(12000, 'A'));
    set_mtime("demo.txt", demo_mtime);
  }
};

TEST_F(SplitParts, WorkedExampleNewStyle) {
  make_demo();
  run_result r = run_in_process({"demo.txt", "-5000"});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(banner_de +
                "Zerteile \"demo.txt\" in 03 (dez 3) Teile zu 5000 Bytes\n\n"
                "\n\nFertig.\n",
            r.output);
  EXPECT_EQ((names{"demo.b01", "demo.b02", "demo.b03", "demo.txt"}),
            list_files());

  // demo.b03 exactly as the format lays it out; the header CRC 245E is
  // Python's binascii.crc_hqx over the text and its NUL, in shift-in form.
  const std::string b03 =
      ">QX<\n03\n03\n5000\n12000\ndemo.txt\n19980704153012\n"
      ".QX V2.00g (20000310)\n\0"s
      "245E\n" +
      std::string(2000, 'A') + "C03B043F\n18399311\n";
  // 68 bytes of header text, the NUL, 5 for the header CRC line, 2000 of data and 18 for the two
  // CRC lines at the end. The s suffix keeps the NUL in the string, and the literal is broken
  // behind \0 because an octal escape would take the digits 24 of the CRC as its own.
  EXPECT_EQ(2092u, b03.size());
  EXPECT_EQ(b03, read_file("demo.b03"));

  reference_set ref{std::string(12000, 'A'), 5000, "demo.txt",
                    "19980704153012"};
  EXPECT_EQ(ref.new_style(1), read_file("demo.b01"));
  EXPECT_EQ(ref.new_style(2), read_file("demo.b02"));
  // Parts 1 and 2 hold the same 5000 letters, yet both closing lines differ between them, so
  // neither value depends on the part's data alone.
  EXPECT_NE(std::string::npos,
            read_file("demo.b01").find("131A7BBE\n15B83922\n"));
  EXPECT_NE(std::string::npos,
            read_file("demo.b02").find("3C43C8ED\n9748226A\n"));
}

TEST_F(SplitParts, WorkedExampleOldStyle) {
  make_demo();
  run_result r = run_in_process({"demo.txt", "-5000", "-o"});
  EXPECT_EQ(0, r.exit_code);
  // The third byte is the number of parts, the fourth the part's own; parts 1 and 2 differ in that
  // byte only. The pieces are joined with + because a hex escape takes all hex digits behind it:
  // \x09 directly before "demo" would swallow the d and the e.
  EXPECT_EQ(
      "\x69\x65\x03\x01\xCC\x74\x09"s + "demo.txt\0"s + std::string(5000, 'A'),
      read_file("demo.b01"));
  EXPECT_EQ(
      "\x69\x65\x03\x02\xCC\x74\x09"s + "demo.txt\0"s + std::string(5000, 'A'),
      read_file("demo.b02"));
  // The last part has four more bytes between the name and the data, which the others lack.
  EXPECT_EQ("\x69\x65\x03\x03\x1F\xE9\x0D"s + "demo.txt\0"s +
                "\xC6\x7B\xE4\x24"s + std::string(2000, 'A'),
            read_file("demo.b03"));
}

TEST_F(SplitParts, EnglishShellAndQuietConsoles) {
  make_demo();
  // Three runs in one directory: the later ones replace the parts already there without a word on
  // the console.
  EXPECT_EQ(banner_en +
                "Splitting \"demo.txt\" into 03 (dec 3) parts of 5000 bytes\n\n"
                "\n\nDone.\n",
            run_in_process({"demo.txt", "-5000"}, true).output);
  EXPECT_EQ(banner_shell +
                "[QX]:11 \"demo.txt\"\n[QX]:13 03 5000\n[QX]:19 \n[QX]:0 0\n",
            run_in_process({"demo.txt", "-5000", "-sh"}).output);
  run_result quiet = run_in_process({"demo.txt", "-5000", "-q"});
  EXPECT_EQ(0, quiet.exit_code);
  EXPECT_EQ("", quiet.output);
}

TEST_F(SplitParts, RangesSkipPartsButNotTheirCrc) {
  const std::string source = patterned(100000, 12345);
  write_file("data.bin", source);
  set_mtime("data.bin", 952689600);  // 2000-03-10 12:00:00
  reference_set ref{source, 20000, "data.bin", "20000310120000", 0x286A6000};

  // The reference is made from the whole source, so part 2 must carry the CRC lines of a full
  // split although part 1 is not written.
  run_result r = run_in_process({"data.bin", "-r", "2-3"});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(banner_de +
                "Zerteile \"data.bin\" in 05 (dez 5) Teile zu 20000 Bytes\n\n"
                "\nErzeuge nur die gewuenschten Teile.\n\nFertig.\n",
            r.output);
  EXPECT_EQ((names{"data.b02", "data.b03", "data.bin"}), list_files());
  EXPECT_EQ(ref.new_style(2), read_file("data.b02"));
  EXPECT_EQ(ref.new_style(3), read_file("data.b03"));

  // Old style: only the last part carries the time, so -r 4- shows it.
  EXPECT_EQ(0, run_in_process({"data.bin", "-o", "-r", "4-"}).exit_code);
  // Parts 2 and 3 of the first run still lie here, so contents are compared and no listing.
  EXPECT_EQ(ref.old_style(4), read_file("data.b04"));
  EXPECT_EQ(ref.old_style(5), read_file("data.b05"));
}

TEST_F(SplitParts, SplitParameterForms) {
  const std::string source = patterned(100000, 12345);
  write_file("t.dat", source);
  struct {
    std::vector<std::string> args;
    std::int32_t split_size;
    int count;
  } cases[] = {
      {{"t.dat"}, 20000, 5},
      {{"t.dat", "-7"}, 14286, 7},
      {{"t.dat", "-50000"}, 50000, 2},
      {{"t.dat", "-256"}, 10000, 10},
      {{"t.dat", "-5", "-50000"}, 50000, 2},
  };
  // -7 is a number of parts (100000 / 7, rounded up to 14286), -50000 a size in bytes. -256 gives
  // neither 256 parts nor 256 bytes but parts of 10000, and beside -5 it is -50000 that decides.
  for (const auto& c : cases) {
    // A directory for each case, so that the listing counts the source and the parts of this case
    // alone.
    scratch_dir inner;
    write_file("t.dat", source);
    set_mtime("t.dat", 952689600);
    ASSERT_EQ(0, run_in_process(c.args).exit_code);
    reference_set ref{source, c.split_size, "t.dat", "20000310120000"};
    ASSERT_EQ(c.count, ref.part_count());
    EXPECT_EQ(static_cast<std::size_t>(c.count) + 1, list_files().size());
    for (int k = 1; k <= c.count; ++k) {
      const std::string name =
          set_file_name("t", 'b', static_cast<unsigned>(k));
      EXPECT_EQ(ref.new_style(k), read_file(name)) << name;
    }
  }
}

TEST_F(SplitParts, ManyPartsUseLowerCaseHexNames) {
  write_file("MANY.DAT", patterned(5099999, 12345));
  // 5099999 bytes at 20000 a part are 254 full parts and one of 19999, so 255 parts, up to ff, and
  // 256 files with the source.
  ASSERT_EQ(0, run_in_process({"MANY.DAT", "-q"}).exit_code);
  names files = list_files();
  ASSERT_EQ(256u, files.size());
  EXPECT_EQ("MANY.DAT", files.front());  // upper case sorts first
  // Index 0 is the source, so index 10 is part 10, 0a in hex. Name order is number order because
  // digits sort before lower-case letters.
  EXPECT_EQ("many.b0a", files[10]);
  EXPECT_EQ("many.bff", files[255]);
  // The header carries the folded name, the last part the rest: 19999 bytes.
  std::string last = read_file("many.bff");
  // From the NUL on: 6 bytes for the NUL, four hex digits and a line end, then the data, then 18
  // for two lines of eight hex digits.
  EXPECT_EQ(last.find('\0') + 6 + 19999 + 18, last.size());
  EXPECT_NE(std::string::npos, read_file("many.b01").find("\nmany.dat\n"));
}

TEST_F(SplitParts, DeepSourcePathsKeepTheirNames) {
  // Deeper than the 65 characters a DOS directory could hold.
  std::string dir;
  // Six levels of 20 letters and a slash make 126 characters. mkdir creates only the last level of
  // a path, so each one is made in turn.
  for (int i = 0; i < 6; ++i) {
    dir += std::string(20, static_cast<char>('a' + i)) + "/";
    ASSERT_EQ(0, ::mkdir(dir.c_str(), 0755));
  }
  write_file(dir + "Report.Text", patterned(30000, 12345));
  run_result r = run_in_process({dir + "REPORT.TEXT", "-sh"});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(banner_shell + "[QX]:11 \"" + dir +
                "Report.Text\"\n[QX]:12 \n"
                "[QX]:13 02 20000\n[QX]:19 \n[QX]:0 0\n",
            r.output);
  // The parts land in the current directory, not beside the source, under a lower-case name. The
  // header keeps the upper and lower case found on disk but cuts the extension to three letters.
  EXPECT_NE(std::string::npos, read_file("report.b01").find("\nReport.Tex\n"));
  EXPECT_TRUE(file_exists("report.b02"));
}

}  // namespace
}  // namespace qx::testing
