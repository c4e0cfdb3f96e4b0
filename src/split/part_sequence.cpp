/*
 * One mutex guards the counters and the stop flag: take hands out rising numbers, and await_turn
 * sleeps until finished_ is j - 1 or the sequence stops.
 */
#include "split/part_sequence.h"

namespace qx {

unsigned part_sequence::take() {
  std::lock_guard lock(mutex_);
  if (stopped_ || next_ > last_) return 0;
  return next_++;
}

bool part_sequence::await_turn(unsigned j) {
  std::unique_lock lock(mutex_);
  turn_changed_.wait(lock, [&] { return stopped_ || finished_ + 1 == j; });
  return !stopped_;
}

void part_sequence::finish(unsigned j) {
  {
    std::lock_guard lock(mutex_);
    finished_ = j;
  }
  // Wakes all, since each waiter wants a different number and a single wake-up could reach the
  // wrong one.
  turn_changed_.notify_all();
}

void part_sequence::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  turn_changed_.notify_all();
}

}  // namespace qx
