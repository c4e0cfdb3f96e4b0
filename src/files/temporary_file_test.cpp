#include "files/temporary_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "files/native_file_system.h"
#include "support/forwarding_file_system.h"
#include "support/posix_on_windows.h"
#include "support/scratch_dir.h"

namespace qx {
namespace {

using testing::list_files;
using testing::read_file;
using testing::scratch_dir;
using testing::without_unnamed_files;
using testing::write_file;
using names = std::vector<std::string>;

// Makes a temporary file for final_name and gives it its name, as a commit
// does before its rename; the name, or what was tried.
std::string made(file_system& files, const std::string& final_name,
                 const std::string& preferred = "") {
  std::string tried;
  std::optional<temporary_file> t =
      create_temporary(files, final_name, preferred, tried);
  if (!t) return "failed: " + tried;
  EXPECT_EQ(tried, t->name);
  if (t->transient && !name_temporary(files, *t, final_name, preferred))
    return "not named: " + t->name;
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

// Where the system has unnamed files, a temporary file is no entry of its
// directory until it is named, and nothing at all when closed before.
TEST(TemporaryFile, IsUnnamedUntilNamedAndGoesWhenClosedBefore) {
  scratch_dir scratch;
  native_file_system files;
  std::string tried;
  std::optional<temporary_file> t =
      create_temporary(files, "out.bin", "out.$in", tried);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->transient);
  EXPECT_FALSE(t->claimed);
  EXPECT_EQ("out.$in", t->name);
  ASSERT_TRUE(t->handle->write("data", 4));
#if !defined(_WIN32)
  // Windows shows the name of a file marked for deletion until it goes.
  EXPECT_EQ(names{}, list_files());
#endif
  ASSERT_TRUE(name_temporary(files, *t, "out.bin", "out.$in"));
  EXPECT_EQ("out.$in", t->name);
  EXPECT_FALSE(t->transient);
  ASSERT_TRUE(t->handle->close());
  EXPECT_EQ("data", read_file("out.$in"));

  std::optional<temporary_file> gone =
      create_temporary(files, "gone.bin", "", tried);
  ASSERT_TRUE(gone);
  ASSERT_TRUE(gone->handle->write("lost", 4));
  gone.reset();
  EXPECT_EQ(names{"out.$in"}, list_files());
}

// Where it has none, the temporary file has its name from the start, and
// a claim beside it.
TEST(TemporaryFile, WithoutUnnamedFilesIsNamedAndClaimed) {
  scratch_dir scratch;
  native_file_system real;
  without_unnamed_files fat{real};
  write_file("out.$in", "theirs");
  std::string tried;
  std::optional<temporary_file> t =
      create_temporary(fat, "out.bin", "out.$in", tried);
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->transient);
  EXPECT_TRUE(t->claimed);
  EXPECT_EQ("out.bin.qx~0", t->name);
  EXPECT_EQ((names{"out.$in", "out.bin.qx~0", "out.bin.qx~0.qx~claim"}),
            list_files());
  EXPECT_EQ("qx temporary file out.bin.qx~0\n",
            read_file("out.bin.qx~0.qx~claim"));
  EXPECT_EQ("theirs", read_file("out.$in"));
}

// A name the file system accepts never fails for its temporary name: where
// the suffix would make it too long, a short name beside it is taken; so
// also where the claim's name would be too long.
TEST(TemporaryFile, LongNamesGetAShortNameInTheirDirectory) {
  scratch_dir scratch;
  ASSERT_EQ(0, ::mkdir("out", 0777));
  const long name_max = ::pathconf(".", _PC_NAME_MAX);
  ASSERT_GE(name_max, 14);
  const std::string longest(static_cast<std::size_t>(name_max), 'n');
  {
    native_file_system files;
    EXPECT_EQ("out/qx~0", made(files, "out/" + longest));
    EXPECT_EQ("out/qx~1",
              made(files, "out/" + longest, "out/" + longest + "$"));
    EXPECT_EQ("qx~0", made(files, longest.substr(1) + "x"));
  }
  native_file_system real;
  without_unnamed_files fat{real};
  const std::string shorter = longest.substr(6);
  EXPECT_EQ("qx~1", made(fat, shorter, shorter + "$"));
  EXPECT_TRUE(testing::file_exists("qx~1.qx~claim"));
}

TEST(TemporaryFile, FailsNamingWhatItTried) {
  scratch_dir scratch;
  native_file_system files;
  EXPECT_EQ("failed: missing/demo.$xt",
            made(files, "missing/demo.txt", "missing/demo.$xt"));
  EXPECT_EQ("failed: missing/demo.txt.qx~0", made(files, "missing/demo.txt"));
  without_unnamed_files fat{files};
  EXPECT_EQ("failed: missing/demo.$xt",
            made(fat, "missing/demo.txt", "missing/demo.$xt"));
}

}  // namespace
}  // namespace qx
