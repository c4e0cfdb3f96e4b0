// End to end: a combine decides by what it opened, never by the spelling
// of a name; creates its temporary file where nothing was; and says so when
// the rebuilt file is in place but parts stay.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/native_file_system.h"
#include "support/console_text.h"
#include "support/faulty_file_system.h"
#include "support/fixed_timezone.h"
#include "support/patterned.h"
#include "support/reference_parts.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"
#include "support/separators.h"

namespace qx::testing {
namespace {

using names = std::vector<std::string>;

class CombineSafety : public ::testing::Test {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;

  // Three parts test.b01 .. test.b03 in dir of a file that headers name.
  reference_set three_parts(const std::string& file_name,
                            const std::string& dir = ".") {
    reference_set ref{patterned(15000, 11), 5000, file_name, "20000310120000"};
    for (int k = 1; k <= 3; ++k)
      write_file(set_file_name(dir + "/test", 'b', static_cast<unsigned>(k)),
                 ref.new_style(k));
    return ref;
  }
};

// A file named like one of its own parts: whatever spelling reaches the
// set, the rebuilt file that took part 2's name is not deleted as part 2.
TEST_F(CombineSafety, APartTheRebuiltFileTookStaysWhateverTheSpelling) {
  ASSERT_EQ(0, ::mkdir("rx", 0755));
  ASSERT_EQ(0, ::chdir("rx"));
  const std::string here = dir_.path() + "/rx";
  const std::vector<std::vector<std::string>> spellings = {
      {"test.b01"},
      {"./test.b01"},
      {here + "/test.b01"},
      {"../rx/test.b01"},
      {"test.b01", "-u", "./"},
      {"TEST.B01"},
      {"test.b01", "-u", here + "/"},
  };
  for (const auto& args : spellings) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[2] : ""));
    reference_set ref = three_parts("test.b02");
    std::vector<std::string> quiet = args;
    quiet.push_back("-q");
    EXPECT_EQ(0, run_in_process(quiet).exit_code);
    EXPECT_EQ((names{"test.b02"}), list_files());
    EXPECT_TRUE(ref.source == read_file("test.b02"));
    std::filesystem::remove("test.b02");
  }
}

// The temporary name of notes.$$$ is notes.$$$ itself, and other.$oc is a
// user's file beside other.doc: neither is touched by a run that fails, and
// only the target is replaced by one that succeeds.
TEST_F(CombineSafety, AFileUnderTheTemporaryNameIsNeverTouched) {
  struct {
    const char* target;
    const char* taken;  // the file under the temporary name
  } cases[] = {{"notes.$$$", "notes.$$$"}, {"other.doc", "other.$oc"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    reference_set ref = three_parts(c.target);
    write_file(c.taken, "the user's own");
    std::filesystem::remove("test.b03");
    run_result r = run_in_process({"test.b01", "-sh"});
    EXPECT_EQ(12, r.exit_code);
    EXPECT_EQ("the user's own", read_file(c.taken));
    EXPECT_EQ((names{c.taken, "test.b01", "test.b02"}), list_files());

    write_file("test.b03", ref.new_style(3));
    EXPECT_EQ(0, run_in_process({"test.b01", "-q"}).exit_code);
    EXPECT_TRUE(ref.source == read_file(c.target));
    if (std::string(c.taken) != c.target) {
      EXPECT_EQ("the user's own", read_file(c.taken));
    }
    for (const auto& name : list_files()) std::filesystem::remove(name);
  }
}

// Names the file system takes are never refused because of the temporary
// name beside them, on either side.
TEST_F(CombineSafety, LongestNamesAreWrittenOnBothSides) {
  const auto longest = static_cast<std::size_t>(::pathconf(".", _PC_NAME_MAX));
  ASSERT_GE(longest, 14u);
  write_file("data.bin", patterned(15000, 4));
  const std::string single(longest, 'u');
  const std::string per_part(longest - 4, 'p');  // + ".u01"
  EXPECT_EQ(0,
            run_in_process({"data.bin", "-3", "-u", single, "-q"}).exit_code);
  EXPECT_EQ(
      0, run_in_process({"data.bin", "-3", "-u2", per_part, "-q"}).exit_code);
  EXPECT_TRUE(file_exists(single));
  EXPECT_TRUE(file_exists(per_part + ".u03"));

  // A target without a dot gets ".$" behind it, past the limit.
  reference_set ref = three_parts("data.bin");
  const std::string target(longest, 't');
  EXPECT_EQ(0, run_in_process({"test.b01", "-u", target, "-q"}).exit_code);
  EXPECT_TRUE(ref.source == read_file(target));
  EXPECT_EQ((names{"data.bin", per_part + ".u01", per_part + ".u02",
                   per_part + ".u03", target, single}),
            list_files());
}

TEST_F(CombineSafety, AnOutputDirectoryMayEndInABackslash) {
  ASSERT_EQ(0, ::mkdir("parts", 0755));
  ASSERT_EQ(0, ::mkdir("out", 0755));
  reference_set ref = three_parts("f.txt", "parts");
  run_result r = run_in_process({"parts/test.b01", "-u", "out\\", "-sh"});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(banner_shell +
                "[QX]:107 \"parts/test.b01\"\n"
                "[QX]:109 \"out" QX_AFTER_BACKSLASH
                "f.txt\" 15000\n"
                "[QX]:0 0\n\n",
            r.output);
  EXPECT_EQ((names{"out", "parts"}), list_files());
  EXPECT_EQ((names{}), list_files("parts"));
  EXPECT_TRUE(ref.source == read_file("out/f.txt"));
}

// Once the rebuilt file has its name, what goes wrong is told, and the
// file stays: a directory that cannot be synced keeps every part (message
// 114), a part that cannot be erased is named (113); both end with 15.
TEST_F(CombineSafety, FaultsAfterTheRenameAreReportedAndTheFileStays) {
  native_file_system real;
  faulty_file_system files(real);
  struct {
    op failing;
    std::string shell;
    std::string english;
    names left;
  } cases[] = {
      {op::sync_directory,
       "[QX]:109 \"data.bin\" 15000\n[QX]:114 \"data.bin\"\n",
       "\nCouldn't flush the directory of \"data.bin\" to disk.\n"
       "The parts have been kept.\n",
       {"data.bin", "test.b01", "test.b02", "test.b03"}},
      {op::remove,
       "[QX]:109 \"data.bin\" 15000\n[QX]:113 \"test.b02\"\n",
       "\nCouldn't erase \"test.b02\"\n",
       {"data.bin", "test.b02"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(op_name(c.failing));
    for (bool english : {false, true}) {
      reference_set ref = three_parts("data.bin");
      files.heal();
      files.fail_nth({c.failing}, c.failing == op::remove ? 2 : 1);
      std::vector<std::string> args{"test.b01"};
      if (!english) args.push_back("-sh");
      run_result r = run_in_process(args, english, 0, &files);
      EXPECT_EQ(15, r.exit_code);
      if (english) {
        EXPECT_EQ(banner_en + "Recombining \"test.b01\"\n" +
                      "\n\n\"data.bin\" (15000 Bytes) successfully "
                      "recombined!\n\nDone.\n" +
                      c.english,
                  r.output);
      } else {
        EXPECT_EQ(banner_shell + "[QX]:107 \"test.b01\"\n" + c.shell +
                      "[QX]:0 15\n\n",
                  r.output);
      }
      EXPECT_EQ(c.left, list_files());
      EXPECT_TRUE(ref.source == read_file("data.bin"));
      for (const auto& name : list_files()) std::filesystem::remove(name);
    }
  }
}

// Keep mode carries companions along, but a companion that a -u name makes
// the rebuilt file is the rebuilt file: it is neither moved nor deleted.
TEST_F(CombineSafety, ACompanionThatIsTheTargetStays) {
  for (const std::string& target : names{".test.b01", ".test.b02"}) {
    SCOPED_TRACE(target);
    reference_set ref = three_parts("data.bin");
    write_file(".test.b01", "companion of part 1");
    write_file(".test.b02", "companion of part 2");
    EXPECT_EQ(
        0, run_in_process({"test.b01", "-dp", "-u", target, "-q"}).exit_code);
    EXPECT_TRUE(ref.source == read_file(target));
    for (const auto& name : list_files()) std::filesystem::remove(name);
  }
}

}  // namespace
}  // namespace qx::testing
