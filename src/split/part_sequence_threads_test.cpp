/*
 * Checks with real threads that parts finish in number order, and that a stop frees a waiting
 * thread and ends the handing out.
 */
#include "split/part_sequence.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace qx {
namespace {

TEST(PartSequence, PartsFinishInNumberOrderWhateverThreadTakesThem) {
  constexpr unsigned last = 200;
  part_sequence sequence(last);
  std::mutex mutex;
  std::vector<unsigned> finished;
  auto work = [&] {
    // take returns 0 once part 200 is handed out, which ends the loop.
    while (unsigned j = sequence.take()) {
      if (j % 7 == 0) std::this_thread::yield();  // later parts overtake
      ASSERT_TRUE(sequence.await_turn(j));
      {
        std::lock_guard lock(mutex);
        finished.push_back(j);
      }
      sequence.finish(j);
    }
  };
  {
    // The block joins the threads at its end, so finished is read below without the lock.
    std::vector<std::jthread> threads;
    for (int i = 0; i < 5; ++i) threads.emplace_back(work);
  }
  ASSERT_EQ(last, finished.size());
  for (unsigned k = 0; k < last; ++k) EXPECT_EQ(k + 1, finished[k]);
  EXPECT_EQ(0u, sequence.take());
}

TEST(PartSequence, AStopWakesTheWaitingAndEndsTheHandingOut) {
  part_sequence sequence(10);
  ASSERT_EQ(1u, sequence.take());
  ASSERT_EQ(2u, sequence.take());
  bool had_turn = true;
  // Part 1 is never finished, so the result is false whether the stop comes before or during the
  // wait.
  std::jthread waiter([&] { had_turn = sequence.await_turn(2); });
  sequence.stop();  // part 1 failed in its turn
  waiter.join();
  EXPECT_FALSE(had_turn);
  EXPECT_EQ(0u, sequence.take());
}

}  // namespace
}  // namespace qx
