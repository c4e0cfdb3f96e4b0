/*
 * Puts a faulty_file_system over the native file system in a scratch directory and checks its log,
 * its chosen failures and its write budget. A scripted run asks for operations in a fixed order
 * and notes those that fail with their errno; one test compares the log with that order row by
 * row, another repeats the run for each listed operation with that one made to fail. The remaining
 * tests make their few calls by hand, because countdowns, sticking faults and partly stored writes
 * depend on the exact sequence of calls.
 */
#include "support/faulty_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "files/native_file_system.h"
#include "support/posix_on_windows.h"
#include "support/scratch_dir.h"

namespace qx::testing {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of op
// and outside the unnamed one; failed comparisons then print operation names.
void PrintTo(op o, std::ostream* out) {
  *out << op_name(o);
}

namespace {

// The kinds that run_every_op asks for; identity, file_identity, lock and unlinked are not among
// them. A kind added here without a call there would make no operation fail, and the test that
// expects exactly one failure would stop.
constexpr op every_op[] = {
    op::open_read,
    op::open_read_unfollowed,
    op::create,
    op::create_new,
    op::create_transient,
    op::rename,
    op::remove,
    op::sync_directory,
    op::kind,
    op::list_directory,
    op::read,
    op::write,
    op::write_at,
    op::size,
    op::sync,
    op::start_write_back,
    op::reserve,
    op::modification_time,
    op::set_modification_time,
    op::try_lock,
    op::keep,
    op::close,
};

// The two vectors run in parallel: errors[i] is the errno seen when failed[i] was noted.
struct outcome {
  std::vector<op> failed;
  std::vector<int> errors;
};

// Asks for every operation once and notes those that report failure.
outcome run_every_op(file_system& files) {
  outcome out;
  // The operation runs while the arguments are evaluated, so errno is read right after it. On
  // success errno is not looked at, since it may hold a leftover value.
  auto note = [&](op o, bool ok) {
    if (ok) return;
    out.failed.push_back(o);
    out.errors.push_back(errno);
  };
  // Both files are written past the wrapper, so that the log begins with the kind call.
  write_file("in.txt", "hello");
  write_file("gone.txt", "");
  note(op::kind, files.kind("in.txt").has_value());
  note(op::list_directory, files.list_directory("").has_value());
  if (std::unique_ptr<file> in = files.open_read("in.txt")) {
    char buffer[8];
    // Reading 8 bytes from offset 1 of the 5 in the file comes up short, which is no failure; only
    // a negative result is.
    note(op::read, in->read_at(1, buffer, sizeof buffer) >= 0);
    note(op::size, in->size() >= 0);
    note(op::modification_time, in->modification_time().has_value());
    note(op::set_modification_time, in->set_modification_time(1000000000));
    note(op::try_lock, in->try_lock());
    note(op::close, in->close());
  } else {
    // Without an open file its operations are not asked for, so a failed open is noted once and
    // brings no further failures with it.
    note(op::open_read, false);
  }
  // This file is dropped without a call to close, and the log test expects no close entry for it.
  note(op::open_read_unfollowed,
       files.open_read_unfollowed("in.txt") != nullptr);
  if (std::unique_ptr<file> out_file = files.create("out.txt")) {
    note(op::write, out_file->write("abcd", 4));
    note(op::write_at, out_file->write_at(0, "X", 1));
    note(op::sync, out_file->sync());
    note(op::start_write_back, out_file->start_write_back(0, 4));
    note(op::reserve, out_file->reserve(4096));
    note(op::close, out_file->close());
  } else {
    note(op::create, false);
  }
  note(op::create_new, files.create_new("new.txt") != nullptr);
  // A file system without unnamed files refuses, which is no failure here.
  std::unique_ptr<file> transient = files.create_transient("meant.txt");
  // An injected EROFS differs from EOPNOTSUPP and is therefore noted. errno has to be tested
  // before any other call can change it.
  if (transient)
    note(op::keep, transient->keep("meant.txt"));
  else if (errno != EOPNOTSUPP)
    note(op::create_transient, false);
  // Comes after both opens of in.txt, which need the old name.
  note(op::rename, files.rename("in.txt", "moved.txt"));
  note(op::remove, files.remove("gone.txt"));
  note(op::sync_directory, files.sync_directory(""));
  return out;
}

TEST(FaultyFileSystem, LogsEveryOperationWithItsPath) {
  scratch_dir scratch;
  native_file_system real;
  faulty_file_system files(real);
  outcome out = run_every_op(files);
  EXPECT_TRUE(out.failed.empty());

  struct expected {
    op kind;
    const char* path;
    const char* to;
  };
  // Follows the calls of run_every_op one for one, so a call added or moved there needs the same
  // change here.
  const expected want[] = {
      {op::kind, "in.txt", ""},
      {op::list_directory, "", ""},
      {op::open_read, "in.txt", ""},
      {op::read, "in.txt", ""},
      {op::size, "in.txt", ""},
      {op::modification_time, "in.txt", ""},
      {op::set_modification_time, "in.txt", ""},
      {op::try_lock, "in.txt", ""},
      {op::close, "in.txt", ""},
      {op::open_read_unfollowed, "in.txt", ""},
      {op::create, "out.txt", ""},
      {op::write, "out.txt", ""},
      {op::write_at, "out.txt", ""},
      {op::sync, "out.txt", ""},
      {op::start_write_back, "out.txt", ""},
      {op::reserve, "out.txt", ""},
      {op::close, "out.txt", ""},
      {op::create_new, "new.txt", ""},
      {op::create_transient, "meant.txt", ""},
      {op::keep, "meant.txt", "meant.txt"},
      {op::rename, "in.txt", "moved.txt"},
      {op::remove, "gone.txt", ""},
      {op::sync_directory, "", ""},
  };
  // Stops the test when the sizes differ, as the loop below would index past the end of a shorter
  // log.
  ASSERT_EQ(std::size(want), files.log().size());
  for (std::size_t i = 0; i < std::size(want); ++i) {
    const op_record& r = files.log()[i];
    EXPECT_EQ(want[i].kind, r.kind) << i << " " << op_name(r.kind);
    EXPECT_EQ(want[i].path, r.path) << i;
    EXPECT_EQ(want[i].to, r.to) << i;
    EXPECT_FALSE(r.failed) << i;
  }
  EXPECT_EQ(2, files.count({op::close}));
  // One of each kind; create_new is a kind of its own and does not count as create.
  EXPECT_EQ(3, files.count({op::write, op::write_at, op::create}));
  // The 22 kinds of every_op once each, and close a second time for the second file.
  EXPECT_EQ(23, files.count(op_set::all()));
  // "abcd" with "X" written over offset 0; the reserved 4096 bytes do not show in the contents.
  EXPECT_EQ("Xbcd", read_file("out.txt"));
}

TEST(FaultyFileSystem, EachOperationCanBeMadeToFailAlone) {
  for (op o : every_op) {
    // Each round needs an empty directory, because the run before left new.txt behind, which
    // create_new would refuse, and a new wrapper with an empty log and a fresh countdown.
    scratch_dir scratch;
    native_file_system real;
    faulty_file_system files(real);
    // EROFS is not the default error, so finding it in the outcome shows that the error passed in
    // is the one reported. For close, which the run asks for twice, only the first fails.
    files.fail_nth({o}, 1, EROFS);
    outcome out = run_every_op(files);
    ASSERT_EQ(std::vector<op>{o}, out.failed) << op_name(o);
    EXPECT_EQ(std::vector<int>{EROFS}, out.errors) << op_name(o);
    EXPECT_EQ(1, std::count_if(files.log().begin(), files.log().end(),
                               [](const op_record& r) { return r.failed; }))
        << op_name(o);
  }
}

// Whether an open file has lost its names is asked of the disk too: made to
// fail, the answer is that it cannot be told.
TEST(FaultyFileSystem, UnlinkedCanFail) {
  QX_SKIP_ON_WINDOWS("removing a file that is open");
  scratch_dir scratch;
  native_file_system real;
  faulty_file_system files(real);
  write_file("doomed", "1");
  std::unique_ptr<file> f = files.open_read("doomed");
  ASSERT_NE(nullptr, f);
  // Removed through the inner file system, so the log holds only the open at index 0 and the
  // unlinked calls from index 1 on.
  ASSERT_TRUE(real.remove("doomed"));
  EXPECT_TRUE(f->unlinked());
  // Counting starts here: the unlinked call above does not use up the countdown, and the one after
  // the failure passes again.
  files.fail_nth({op::unlinked}, 1);
  EXPECT_FALSE(f->unlinked());
  EXPECT_TRUE(f->unlinked());
  EXPECT_EQ(3, files.count({op::unlinked}));
  EXPECT_TRUE(files.log()[2].failed);
}

TEST(FaultyFileSystem, FailedOperationsAreNotPassedOn) {
  scratch_dir scratch;
  native_file_system real;
  faulty_file_system files(real);
  write_file("a", "1");
  files.fail_from_nth({op::create_new, op::rename, op::remove}, 1);
  EXPECT_EQ(nullptr, files.create_new("b"));
  EXPECT_FALSE(files.rename("a", "c"));
  EXPECT_FALSE(files.remove("a"));
  // Neither "b" nor "c" was made and "a" is still there, so none of the three calls reached the
  // disk.
  EXPECT_EQ(std::vector<std::string>{"a"}, list_files());

  files.heal();
  files.fail_nth({op::write}, 1);
  std::unique_ptr<file> f = files.create("d");
  ASSERT_NE(nullptr, f);
  // Nothing of "lost" is stored and the write position stays at 0, which is why the file holds
  // just "kept" in the end.
  EXPECT_FALSE(f->write("lost", 4));
  EXPECT_TRUE(f->write("kept", 4));
  // A failing close still releases the file, with its data on disk.
  files.fail_nth({op::close}, 1, ENOSPC);
  // Cleared so that the ENOSPC checked below can only come from the close.
  errno = 0;
  EXPECT_FALSE(f->close());
  EXPECT_EQ(ENOSPC, errno);
  EXPECT_EQ("kept", read_file("d"));
}

TEST(FaultyFileSystem, CountsOnlyTheChosenKinds) {
  scratch_dir scratch;
  native_file_system real;
  faulty_file_system files(real);
  std::unique_ptr<file> f = files.create("out");
  ASSERT_NE(nullptr, f);
  // Both kinds share one countdown: write is 1, write_at is 2, and the write of "cd" is 3 and
  // fails. The sync in between is not counted.
  files.fail_nth({op::write, op::write_at}, 3);
  EXPECT_TRUE(f->write("ab", 2));
  EXPECT_TRUE(f->sync());
  EXPECT_TRUE(f->write_at(0, "A", 1));
  EXPECT_FALSE(f->write("cd", 2));
  EXPECT_EQ(EIO, errno);
  EXPECT_TRUE(f->write("ef", 2));
  ASSERT_TRUE(f->close());
  // "ab" becomes "Ab", "cd" is not stored, and "ef" follows at offset 2.
  EXPECT_EQ("Abef", read_file("out"));

  files.fail_from_nth({op::open_read}, 2);
  EXPECT_NE(nullptr, files.open_read("out"));
  EXPECT_EQ(nullptr, files.open_read("out"));
  EXPECT_EQ(nullptr, files.open_read("out"));
  files.heal();
  EXPECT_NE(nullptr, files.open_read("out"));
}

TEST(FaultyFileSystem, WriteBudgetActsAsAFullDisk) {
  scratch_dir scratch;
  native_file_system real;
  faulty_file_system files(real);
  std::unique_ptr<file> f = files.create("out");
  ASSERT_NE(nullptr, f);
  // The first two writes use 3 + 1 of the 7 bytes, although write_at only overwrites. Of "efgh"
  // the remaining 3 are stored and the call fails; after that even one byte is refused.
  files.set_write_budget(7);
  EXPECT_TRUE(f->write("abc", 3));
  EXPECT_TRUE(f->write_at(1, "d", 1));
  EXPECT_FALSE(f->write("efgh", 4));
  EXPECT_EQ(ENOSPC, errno);
  EXPECT_FALSE(f->write("i", 1));
  EXPECT_FALSE(f->write_at(0, "j", 1));
  EXPECT_TRUE(f->close());
  EXPECT_EQ("adcefg", read_file("out"));
  // Index 3 because the log starts with create, write and write_at.
  EXPECT_TRUE(files.log()[3].failed);  // the write of "efgh"
}

TEST(FaultyFileSystem, MarksOperationsThatFailByThemselves) {
  scratch_dir scratch;
  native_file_system real;
  faulty_file_system files(real);
  EXPECT_EQ(nullptr, files.open_read("missing"));
  EXPECT_FALSE(files.remove("missing"));
  EXPECT_EQ(std::nullopt, files.kind("missing"));
  ASSERT_EQ(3u, files.log().size());
  EXPECT_TRUE(files.log()[0].failed);
  EXPECT_TRUE(files.log()[1].failed);
  // A missing entry is a valid answer to kind, so the empty result is not marked as a failure,
  // unlike the open and the remove.
  EXPECT_FALSE(files.log()[2].failed);
}

}  // namespace
}  // namespace qx::testing
