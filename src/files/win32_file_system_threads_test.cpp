// The Win32 file services with several threads: reads at offsets of one
// handle at once, and a lock that waits for another run's.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/win32_file_system.h"
#include "support/patterned.h"
#include "support/scratch_dir.h"

namespace qx {
namespace {

using testing::patterned;
using testing::scratch_dir;
using testing::write_file;

// ReadFile with an offset of its own does not go by the handle's position,
// which every one of the threads moves.
TEST(Win32FileSystem, ThreadsReadOneHandleAtTheirOwnOffsets) {
  scratch_dir scratch;
  const std::string data = patterned(1 << 20, 7);
  write_file("source.bin", data);
  win32_file_system files;
  std::unique_ptr<file> f = files.open_read("source.bin");
  ASSERT_TRUE(f);
  constexpr std::size_t threads = 4, block = 4096;
  std::vector<int> wrong(threads, 0);
  std::vector<std::thread> readers;
  for (std::size_t t = 0; t < threads; ++t)
    readers.emplace_back([&, t] {
      std::string got(block, '\0');
      for (std::size_t at = t * block; at + block <= data.size();
           at += threads * block) {
        if (f->read_at(static_cast<std::int64_t>(at), got.data(), block) !=
                static_cast<std::int64_t>(block) ||
            got != data.substr(at, block))
          ++wrong[t];
      }
    });
  for (std::thread& r : readers) r.join();
  for (std::size_t t = 0; t < threads; ++t) EXPECT_EQ(0, wrong[t]) << t;
}

// A second lock of the same file, through a handle of its own, waits until
// the first handle is closed.
TEST(Win32FileSystem, ASecondLockWaitsForTheFirst) {
  scratch_dir scratch;
  write_file("p.b01", "part");
  win32_file_system files;
  std::unique_ptr<file> first = files.open_read("p.b01");
  std::unique_ptr<file> second = files.open_read("p.b01");
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->lock());
  std::atomic<bool> locked = false;
  std::thread waiter([&] { locked = second->lock(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(locked);
  first->close();
  waiter.join();
  EXPECT_TRUE(locked);
}

}  // namespace
}  // namespace qx
