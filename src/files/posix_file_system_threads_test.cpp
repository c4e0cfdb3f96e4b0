// The file services with a second thread: one that rescues a test whose
// open waits, and one that waits for a lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "files/posix_file_system.h"
#include "support/scratch_dir.h"

namespace qx {
namespace {

using testing::scratch_dir;
using testing::write_file;

// A FIFO where a file was looked up must not hold the run in open: it is
// refused at once. The watchdog opens the writing end if open waits, so
// that a failing test ends.
TEST(PosixFileSystem, OpenReadRefusesAFifoWithoutWaiting) {
  scratch_dir scratch;
  ASSERT_EQ(0, ::mkfifo("pipe", 0600));
  std::atomic<bool> done = false;
  std::thread watchdog([&] {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!done && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done) ::close(::open("pipe", O_WRONLY));
  });
  posix_file_system files;
  const auto start = std::chrono::steady_clock::now();
  errno = 0;
  std::unique_ptr<file> opened = files.open_read("pipe");
  const int error = errno;
  done = true;
  watchdog.join();
  EXPECT_EQ(nullptr, opened);
  EXPECT_EQ(EINVAL, error);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

  // An ordinary file opened the same way reads as usual, blocking again.
  write_file("plain", "abc");
  std::unique_ptr<file> in = files.open_read("plain");
  ASSERT_NE(nullptr, in);
  char buffer[4];
  EXPECT_EQ(3, in->read_at(0, buffer, sizeof buffer));
}

// Two opens of one file, as two runs make them: the second lock waits until
// the first holder closes its file.
TEST(PosixFileSystem, LockWaitsForTheHolderToClose) {
  scratch_dir scratch;
  write_file("set.b01", "x");
  posix_file_system files;
  std::unique_ptr<file> first = files.open_read("set.b01");
  std::unique_ptr<file> second = files.open_read("set.b01");
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->lock());
  std::atomic<bool> second_holds = false;
  std::thread waiter([&] {
    EXPECT_TRUE(second->lock());
    second_holds = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(second_holds);
  first->close();
  waiter.join();
  EXPECT_TRUE(second_holds);
}

}  // namespace
}  // namespace qx
