#include "files/temporary_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "files/native_file_system.h"
#include "support/posix_on_windows.h"
#include "support/scratch_dir.h"

namespace qx {
namespace {

using testing::list_files;
using testing::read_file;
using testing::scratch_dir;
using testing::write_file;
using names = std::vector<std::string>;

std::string made(file_system& files, const std::string& final_name,
                 const std::string& preferred = "") {
  std::string tried;
  std::optional<temporary_file> t =
      create_temporary(files, final_name, preferred, tried);
  if (!t) return "failed: " + tried;
  EXPECT_EQ(tried, t->name);
  return t->name;
}

TEST(TemporaryFile, TakesTheFirstFreeNameAndTouchesNoOther) {
  QX_SKIP_ON_WINDOWS("symbolic links");
  scratch_dir scratch;
  native_file_system files;
  write_file("notes.$$$", "mine");
  write_file("notes.$$$.qx~0", "also mine");
  ASSERT_EQ(0, ::symlink("elsewhere", "notes.$$$.qx~1"));
  EXPECT_EQ("notes.$$$.qx~2", made(files, "notes.$$$", "notes.$$$"));
  EXPECT_EQ("demo.$xt", made(files, "demo.txt", "demo.$xt"));
  EXPECT_EQ("demo.txt.qx~0", made(files, "demo.txt"));
  EXPECT_EQ("mine", read_file("notes.$$$"));
  EXPECT_EQ("also mine", read_file("notes.$$$.qx~0"));
  EXPECT_EQ((names{"demo.$xt", "demo.txt.qx~0", "notes.$$$", "notes.$$$.qx~0",
                   "notes.$$$.qx~1", "notes.$$$.qx~2"}),
            list_files());
  EXPECT_FALSE(testing::file_exists("elsewhere"));
}

// A name the file system accepts never fails for its temporary name: where
// the suffix would make it too long, a short name beside it is taken.
TEST(TemporaryFile, LongNamesGetAShortNameInTheirDirectory) {
  scratch_dir scratch;
  native_file_system files;
  ASSERT_EQ(0, ::mkdir("out", 0777));
  const long name_max = ::pathconf(".", _PC_NAME_MAX);
  ASSERT_GE(name_max, 14);
  const std::string longest(static_cast<std::size_t>(name_max), 'n');
  EXPECT_EQ("out/qx~0", made(files, "out/" + longest));
  EXPECT_EQ("out/qx~1", made(files, "out/" + longest, "out/" + longest + "$"));
  EXPECT_EQ("qx~0", made(files, longest.substr(1) + "x"));
}

TEST(TemporaryFile, FailsNamingWhatItTried) {
  scratch_dir scratch;
  native_file_system files;
  EXPECT_EQ("failed: missing/demo.$xt",
            made(files, "missing/demo.txt", "missing/demo.$xt"));
  EXPECT_EQ("failed: missing/demo.txt.qx~0", made(files, "missing/demo.txt"));
}

}  // namespace
}  // namespace qx
