#pragma once

#include <condition_variable>
#include <mutex>

namespace qx {

/// Hands the parts of a split, 1 to last, to the threads that write them,
/// and lets those finish them in number order: a part is finished only
/// after every part before it, and once the sequence is stopped no part is
/// handed out or finished any more.
class part_sequence {
 public:
  explicit part_sequence(unsigned last) : last_(last) {}

  /// The next part to work on; 0 when none is left or the sequence stopped.
  unsigned take();

  /// Waits until every part before j is finished: j's turn. False when the
  /// sequence stopped first.
  bool await_turn(unsigned j);

  /// Ends j's turn: j is finished and the next part's turn begins.
  void finish(unsigned j);

  /// Stops the sequence; threads waiting for a turn are woken.
  void stop();

 private:
  std::mutex mutex_;
  std::condition_variable turn_changed_;
  const unsigned last_;
  unsigned next_ = 1;
  unsigned finished_ = 0;  // parts 1 to finished_ are finished
  bool stopped_ = false;
};

}  // namespace qx
