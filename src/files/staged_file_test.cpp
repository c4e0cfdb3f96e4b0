#include "files/staged_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "files/native_file_system.h"
#include "support/faulty_file_system.h"
#include "support/forwarding_file_system.h"
#include "support/scratch_dir.h"

namespace qx {
namespace {

using testing::faulty_file_system;
using testing::list_files;
using testing::op;
using testing::read_file;
using testing::scratch_dir;
using testing::without_unnamed_files;
using testing::write_file;
using names = std::vector<std::string>;

// The parameter: whether the file system has unnamed files; without, as
// on a FAT stick, the temporary file is named and claimed.
class StagedFile : public ::testing::TestWithParam<bool> {
 protected:
  scratch_dir scratch_;
  native_file_system real_;
  without_unnamed_files fat_{real_};
  faulty_file_system files_{GetParam() ? static_cast<file_system&>(real_)
                                       : fat_};
  page_buffer buffer_{4096};
  staged_file out_;

  void start(const std::string& bytes) {
    ASSERT_TRUE(out_.create(files_, "out.bin", buffer_, "out.$in"));
    out_.out().write(bytes.data(), bytes.size());
    ASSERT_TRUE(out_.flush());
  }

  // What the directory holds while the file is written: nothing new with
  // unnamed files, the named file and its claim without.
  names while_written(names others) const {
#if defined(_WIN32)
    // Windows shows the name of a file marked for deletion until it goes.
    others.push_back("out.$in");
#else
    if (!GetParam()) others.push_back("out.$in");
#endif
    if (!GetParam()) others.push_back("out.$in.qx~claim");
    std::sort(others.begin(), others.end());
    return others;
  }
};

TEST_P(StagedFile, CommitReplacesTheFinalFileAndLeavesNothingElse) {
  write_file("out.bin", "old");
  start("new bytes");
  EXPECT_EQ("out.$in", out_.temp_name());
  EXPECT_EQ(while_written({"out.bin"}), list_files());
  EXPECT_EQ("old", read_file("out.bin"));
  EXPECT_EQ(commit_result::done, out_.commit(durability::data_and_name));
  EXPECT_EQ(names{"out.bin"}, list_files());
  EXPECT_EQ("new bytes", read_file("out.bin"));
}

TEST_P(StagedFile, DiscardAndDestructionLeaveNothing) {
  start("lost");
  out_.discard();
  EXPECT_EQ(names{}, list_files());
  {
    staged_file dropped;
    ASSERT_TRUE(dropped.create(files_, "out.bin", buffer_, "out.$in"));
  }
  EXPECT_EQ(names{}, list_files());
}

// The name it is to get, taken meanwhile by someone else's file: the
// commit names it otherwise and touches that file not.
TEST_P(StagedFile, AMeantNameTakenMeanwhileStays) {
  if (!GetParam()) GTEST_SKIP() << "a named temporary file holds its name";
#if defined(_WIN32)
  GTEST_SKIP() << "a file marked for deletion holds its name on Windows";
#endif
  start("new");
  write_file("out.$in", "theirs");
  EXPECT_EQ(commit_result::done, out_.commit(durability::none));
  EXPECT_EQ((names{"out.$in", "out.bin"}), list_files());
  EXPECT_EQ("theirs", read_file("out.$in"));
  EXPECT_EQ("new", read_file("out.bin"));
}

struct commit_fault {
  const char* what;
  op kind;
  int nth;
  commit_result result;
  const char* named;  // temp_name() after the commit
};

// A commit that fails leaves the final file as it was and nothing of the
// temporary one: a failed sync or close, a name that cannot be given
// (keep, where there are unnamed files), a failed rename.
TEST_P(StagedFile, AFailedCommitLeavesTheFinalFileAsItWas) {
  const commit_fault faults[] = {
      {"sync", op::sync, 1, commit_result::write_failed, "out.$in"},
      {"keep", op::keep, 1, commit_result::write_failed, "out.$in"},
      {"close", op::close, 1, commit_result::write_failed, "out.$in"},
      {"rename", op::rename, 1, commit_result::rename_failed, "out.$in"},
      {"sync_directory", op::sync_directory, 1, commit_result::name_not_durable,
       "out.$in"},
  };
  for (const commit_fault& f : faults) {
    SCOPED_TRACE(f.what);
    if (f.kind == op::keep && !GetParam()) continue;
    write_file("out.bin", "old");
    start("new");
    files_.fail_nth({f.kind}, f.nth);
    EXPECT_EQ(f.result, out_.commit(durability::data_and_name));
    EXPECT_EQ(f.named, out_.temp_name());
    EXPECT_EQ(names{"out.bin"}, list_files());
    EXPECT_EQ(f.result == commit_result::name_not_durable ? "new" : "old",
              read_file("out.bin"));
  }
}

// A claim that cannot be removed keeps its file: both stay for a later run
// to remove, and the final file is as it was.
TEST(StagedFileClaimed, AClaimThatStaysKeepsItsFile) {
  scratch_dir scratch;
  native_file_system real;
  without_unnamed_files fat{real};
  faulty_file_system files{fat};
  page_buffer buffer{4096};
  staged_file out;
  ASSERT_TRUE(out.create(files, "out.bin", buffer));
  files.fail_from_nth({op::remove}, 1);
  EXPECT_EQ(commit_result::write_failed, out.commit(durability::none));
  EXPECT_EQ((names{"out.bin.qx~0", "out.bin.qx~0.qx~claim"}), list_files());
  files.heal();
  staged_file next;
  ASSERT_TRUE(next.create(files, "out.bin", buffer));
  EXPECT_EQ("out.bin.qx~0", next.temp_name());
  next.discard();
  EXPECT_EQ(names{}, list_files());
}

std::string mode_name(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "Unnamed" : "NamedAndClaimed";
}

INSTANTIATE_TEST_SUITE_P(Modes, StagedFile, ::testing::Bool(), mode_name);

}  // namespace
}  // namespace qx
