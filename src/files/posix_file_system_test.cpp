/*
 * Runs posix_file_system on real files, with a scratch folder for each test, and checks results
 * together with the errno of a refusal. The folder is set up first because the names used are
 * relative. Links and directories are made by direct system calls, so the setup does not lean on
 * the class under test. Where errno is cleared before a call, a value left from earlier cannot
 * pass for the new one.
 */
#include "files/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace qx {
namespace {

using testing::read_file;
using testing::scratch_dir;
using testing::write_file;

TEST(PosixFileSystem, OpenReadRefusesDirectories) {
  scratch_dir scratch;
  ASSERT_EQ(0, ::mkdir("sub", 0777));
  posix_file_system files;
  errno = 0;
  // A plain read-only open of a directory succeeds, so the refusal comes from the fstat check made
  // on the opened descriptor.
  EXPECT_EQ(nullptr, files.open_read("sub"));
  EXPECT_EQ(EISDIR, errno);
  EXPECT_EQ(nullptr, files.open_read("missing"));
  EXPECT_EQ(ENOENT, errno);
}

TEST(PosixFileSystem, IdentityIsTheSameByEveryNameAndLink) {
  scratch_dir scratch;
  write_file("a", "x");
  // The content equals that of "a", so only device and inode can tell the two apart.
  write_file("b", "x");
  ASSERT_EQ(0, ::mkdir("sub", 0777));
  ASSERT_EQ(0, ::symlink("a", "link"));
  // The link's ".." is resolved from sub, so "sub/up/a" leads back to "a".
  ASSERT_EQ(0, ::symlink("..", "sub/up"));
  ASSERT_EQ(0, ::link("a", "hard"));
  posix_file_system files;
  std::unique_ptr<file> opened = files.open_read("a");
  ASSERT_NE(nullptr, opened);
  std::optional<file_identity> a = opened->identity();
  ASSERT_TRUE(a.has_value());
  for (const std::string& name :
       std::vector<std::string>{"a", "./a", "sub/../a", scratch.path() + "/a",
                                "link", "sub/up/a", "hard"}) {
    EXPECT_EQ(a, files.identity(name)) << name;
  }
  EXPECT_NE(a, files.identity("b"));
  EXPECT_EQ(std::nullopt, files.identity("missing"));
}

TEST(PosixFileSystem, CreateNewNeverFollowsALink) {
  scratch_dir scratch;
  ASSERT_EQ(0, ::symlink("elsewhere", "dangling"));
  posix_file_system files;
  errno = 0;
  // O_EXCL refuses the link itself; O_CREAT alone would follow it and make "elsewhere".
  EXPECT_EQ(nullptr, files.create_new("dangling"));
  EXPECT_EQ(EEXIST, errno);
  EXPECT_FALSE(testing::file_exists("elsewhere"));
}

TEST(PosixFileSystem, OpenReadUnfollowedRefusesALink) {
  scratch_dir scratch;
  write_file("target", "x");
  ASSERT_EQ(0, ::symlink("target", "link"));
  posix_file_system files;
  errno = 0;
  EXPECT_EQ(nullptr, files.open_read_unfollowed("link"));
  // ELOOP is what open reports when O_NOFOLLOW meets a link as the last component.
  EXPECT_EQ(ELOOP, errno);
  EXPECT_NE(nullptr, files.open_read("link"));
  EXPECT_NE(nullptr, files.open_read_unfollowed("target"));
}

// A transient file has no name until it is kept, is nothing once closed
// before, and takes no name that anything has.
TEST(PosixFileSystem, TransientFilesAreNamelessUntilKept) {
  scratch_dir scratch;
  write_file("taken", "mine");
  ASSERT_EQ(0, ::symlink("elsewhere", "dangling"));
  posix_file_system files;
  for (const char* name : {"taken", "dangling"}) {
    errno = 0;
    EXPECT_EQ(nullptr, files.create_transient(name)) << name;
    EXPECT_EQ(EEXIST, errno) << name;
  }
  std::unique_ptr<file> gone = files.create_transient("gone");
  // EOPNOTSUPP means that unnamed files cannot be had here; any other error goes on to fail the
  // assertion.
  if (!gone && errno == EOPNOTSUPP)
    GTEST_SKIP() << "the scratch folder's file system has no unnamed files";
  ASSERT_NE(nullptr, gone);
  ASSERT_TRUE(gone->write("lost", 4));
  // Closing the only descriptor of a file without a name frees it, data and all.
  gone.reset();
  std::unique_ptr<file> kept = files.create_transient("meant");
  ASSERT_NE(nullptr, kept);
  ASSERT_TRUE(kept->write("data", 4));
  const std::vector<std::string> before{"dangling", "taken"};
  EXPECT_EQ(before, testing::list_files());
  // Linkat replaces nothing, and a refused keep leaves the file unnamed, so it can still be given
  // another name.
  for (const char* name : {"taken", "dangling"}) {
    errno = 0;
    EXPECT_FALSE(kept->keep(name)) << name;
    EXPECT_EQ(EEXIST, errno) << name;
  }
  // The name need not be the "meant" of the creation, which only chose the directory. Success ends
  // the unnamed state, so a second keep gives EINVAL.
  EXPECT_TRUE(kept->keep("given"));
  errno = 0;
  EXPECT_FALSE(kept->keep("again"));
  EXPECT_EQ(EINVAL, errno);
  ASSERT_TRUE(kept->close());
  EXPECT_EQ("data", read_file("given"));
  EXPECT_EQ("mine", read_file("taken"));
  EXPECT_FALSE(testing::file_exists("elsewhere"));
  errno = 0;
  EXPECT_FALSE(files.open_read("given")->keep("other"));
  EXPECT_EQ(EINVAL, errno);
}

TEST(PosixFileSystem, TryLockFailsWhileAnotherHoldsTheLock) {
  scratch_dir scratch;
  write_file("a", "x");
  posix_file_system files;
  std::unique_ptr<file> first = files.open_read("a");
  // An flock lock belongs to the open file, not to the process, so two opens in one process do
  // compete.
  std::unique_ptr<file> second = files.open_read("a");
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->lock());
  errno = 0;
  EXPECT_FALSE(second->try_lock());
  EXPECT_EQ(EWOULDBLOCK, errno);
  // Destroying the file closes its descriptor, and that releases the lock.
  first.reset();
  EXPECT_TRUE(second->try_lock());
}

TEST(PosixFileSystem, WritesReadsAndKeepsPositionOnWriteAt) {
  scratch_dir scratch;
  posix_file_system files;
  std::unique_ptr<file> out = files.create("a.bin");
  ASSERT_NE(nullptr, out);
  ASSERT_TRUE(out->write("0123456789", 10));
  // Pwrite leaves the file position at 10, so "xy" lands at 10 and 11 and the length becomes 12.
  ASSERT_TRUE(out->write_at(2, "AB", 2));
  ASSERT_TRUE(out->write("xy", 2));
  EXPECT_EQ(12, out->size());
  // Set after the last write, since a write would renew the time.
  ASSERT_TRUE(out->set_modification_time(951397656));
  EXPECT_EQ(951397656, out->modification_time());
  ASSERT_TRUE(out->close());
  EXPECT_EQ("01AB456789xy", read_file("a.bin"));

  EXPECT_EQ(nullptr, files.create_new("a.bin"));
  EXPECT_EQ(EEXIST, errno);

  std::unique_ptr<file> in = files.open_read("a.bin");
  ASSERT_NE(nullptr, in);
  char buffer[16];
  // Only 4 of the 12 bytes lie from offset 8 on; at the end or past it a read gives 0, not the -1
  // of an error.
  EXPECT_EQ(4, in->read_at(8, buffer, sizeof buffer));
  EXPECT_EQ("89xy", std::string(buffer, 4));
  EXPECT_EQ(0, in->read_at(12, buffer, sizeof buffer));
  EXPECT_EQ(0, in->read_at(100, buffer, sizeof buffer));
}

TEST(PosixFileSystem, ReserveSetsRoomAsideAndKeepsTheLength) {
  scratch_dir scratch;
  posix_file_system files;
  constexpr std::int64_t room = std::int64_t{1} << 20;
  std::unique_ptr<file> out = files.create("a.bin");
  ASSERT_NE(nullptr, out);
  // Not asserted, because fallocate fails on file systems that lack it, and the writes below must
  // work either way.
  const bool reserved = out->reserve(room);
  EXPECT_EQ(0, out->size());
  struct stat st;
  ASSERT_EQ(0, ::stat("a.bin", &st));
  // Where the file system can set room aside, it holds the blocks now.
  if (reserved) {
    // The unit of st_blocks is 512 bytes, so 1 MiB shows as at least 2048.
    EXPECT_GE(std::int64_t{st.st_blocks} * 512, room);
  }
  // Written back to front: bytes 5 to 7 first, then the gap before them.
  ASSERT_TRUE(out->write_at(5, "fgh", 3));
  ASSERT_TRUE(out->write_at(0, "abcde", 5));
  EXPECT_EQ(8, out->size());
  ASSERT_TRUE(out->close());
  EXPECT_EQ("abcdefgh", read_file("a.bin"));
}

TEST(PosixFileSystem, OffsetsAndTimesNeedNoMoreThan64Bits) {
  // A sparse file: the bytes 2.5 GiB in take one block. On a 32-bit system
  // offsets and times beyond 31 bits go through as on a 64-bit one.
  scratch_dir scratch;
  posix_file_system files;
  constexpr std::int64_t far = (std::int64_t{5} << 29) + 7;  // 2.5 GiB + 7
  std::unique_ptr<file> out = files.create("sparse.bin");
  ASSERT_NE(nullptr, out);
  ASSERT_TRUE(out->write_at(far, "far", 3));
  EXPECT_EQ(far + 3, out->size());
  // Past 2147483647, the last second a signed 32-bit time can hold.
  constexpr std::int64_t year_2100 = 4102444800;  // 2100-01-01 00:00 UTC
  ASSERT_TRUE(out->set_modification_time(year_2100));
  EXPECT_EQ(year_2100, out->modification_time());
  ASSERT_TRUE(out->close());

  std::unique_ptr<file> in = files.open_read("sparse.bin");
  ASSERT_NE(nullptr, in);
  EXPECT_EQ(far + 3, in->size());
  char buffer[8] = {};
  // From two bytes before the text to the end of the file is 5 bytes, and the hole reads as zeros.
  EXPECT_EQ(5, in->read_at(far - 2, buffer, sizeof buffer));
  EXPECT_EQ(std::string("\0\0far", 5), std::string(buffer, 5));
  // Cut to 32 bits this offset would be 0, and the read would return 8 bytes instead of none.
  EXPECT_EQ(0, in->read_at(std::int64_t{1} << 32, buffer, sizeof buffer));
  EXPECT_EQ(year_2100, in->modification_time());
}

TEST(PosixFileSystem, ListsEntriesWithTheirKinds) {
  scratch_dir scratch;
  write_file("plain", "x");
  ASSERT_EQ(0, ::mkdir("sub", 0777));
  ASSERT_EQ(0, ::symlink("plain", "link"));
  ASSERT_EQ(0, ::symlink("nowhere", "dangling"));
  posix_file_system files;
  std::optional<std::vector<directory_entry>> entries =
      files.list_directory("");
  ASSERT_TRUE(entries.has_value());
  // Readdir promises no order, so the entries are sorted before they are checked by index.
  std::sort(entries->begin(), entries->end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  ASSERT_EQ(4u, entries->size());
  EXPECT_EQ("dangling", (*entries)[0].name);
  EXPECT_EQ(entry_kind::other, (*entries)[0].kind);
  EXPECT_EQ("link", (*entries)[1].name);
  EXPECT_EQ(entry_kind::regular, (*entries)[1].kind);
  EXPECT_EQ("plain", (*entries)[2].name);
  EXPECT_EQ(entry_kind::regular, (*entries)[2].kind);
  EXPECT_EQ("sub", (*entries)[3].name);
  EXPECT_EQ(entry_kind::directory, (*entries)[3].kind);
  EXPECT_EQ(entry_kind::directory, files.kind("sub/"));
  // Asked by name, a dangling link has no kind, whereas the listing keeps it as other.
  EXPECT_EQ(std::nullopt, files.kind("dangling"));
  EXPECT_EQ(std::nullopt, files.list_directory("missing"));
}

}  // namespace
}  // namespace qx
