#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "format/stripe_stretches.h"

namespace qx {
namespace {

TEST(RunStretches, EveryStretchRunsOnceOnThreadsOfItsOwn) {
  std::vector<int> runs(6, 0);
  std::vector<std::thread::id> on(6);
  run_stretches(6, [&](std::size_t i, const std::atomic<bool>& stop) {
    EXPECT_FALSE(stop.load());
    ++runs[i];
    on[i] = std::this_thread::get_id();
    return true;
  });
  EXPECT_EQ(std::vector<int>(6, 1), runs);
  EXPECT_EQ(std::this_thread::get_id(), on[0]);
  for (std::size_t i = 1; i < 6; ++i) EXPECT_NE(on[0], on[i]);
}

// A failure or an exception in one stretch lets the others stop; the
// exception reaches the caller once all have ended.
TEST(RunStretches, AFailureStopsTheOthers) {
  for (bool throws : {false, true}) {
    std::atomic<int> stopped{0};
    auto work = [&](std::size_t i, const std::atomic<bool>& stop) {
      if (i == 1) {
        if (throws) throw std::runtime_error("stretch 1");
        return false;
      }
      while (!stop.load()) std::this_thread::yield();
      ++stopped;
      return true;
    };
    if (throws)
      EXPECT_THROW(run_stretches(4, work), std::runtime_error);
    else
      run_stretches(4, work);
    EXPECT_EQ(3, stopped.load()) << throws;
  }
}

}  // namespace
}  // namespace qx
