#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "format/thread_runner.h"

namespace qx {
namespace {

// Call i runs once, the first on the calling thread, each other on a thread
// of its own; both kinds start every thread asked for.
TEST(RunOnThreads, EveryCallRunsOnceOnThreadsOfItsOwn) {
  for (thread_work kind : {thread_work::shared, thread_work::by_index}) {
    std::vector<int> runs(5, 0);
    std::vector<std::thread::id> on(5);
    run_on_threads(5, kind, [&](unsigned i) {
      ++runs[i];
      on[i] = std::this_thread::get_id();
    });
    EXPECT_EQ(std::vector<int>(5, 1), runs);
    EXPECT_EQ(std::this_thread::get_id(), on[0]);
    for (std::size_t i = 1; i < 5; ++i) EXPECT_NE(on[0], on[i]);
  }
}

TEST(RunOnThreads, CountZeroIsOneCallHere) {
  std::vector<unsigned> calls;
  run_on_threads(0, thread_work::by_index,
                 [&](unsigned i) { calls.push_back(i); });
  EXPECT_EQ(std::vector<unsigned>{0}, calls);
}

// An exception ends its own call only: the others run to their end, and the
// first exception reaches the caller after them.
TEST(RunOnThreads, AnExceptionWaitsForTheOthers) {
  std::atomic<bool> thrown{false};
  std::atomic<int> finished{0};
  EXPECT_THROW(run_on_threads(4, thread_work::by_index,
                              [&](unsigned i) {
                                if (i == 2) {
                                  thrown = true;
                                  throw std::runtime_error("call 2");
                                }
                                while (!thrown.load())
                                  std::this_thread::yield();
                                ++finished;
                              }),
               std::runtime_error);
  EXPECT_EQ(3, finished.load());
}

}  // namespace
}  // namespace qx
