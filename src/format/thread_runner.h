#pragma once

#include <functional>

namespace qx {

/// How the calls of run_on_threads share out the work.
enum class thread_work {
  /// Each call takes its work from what they all share, until none is left:
  /// where fewer threads start, fewer calls do all of it.
  shared,
  /// Call i does the i-th piece: the pieces no thread could be started for
  /// are done by the calling thread after its own.
  by_index,
};

/// Calls work(i) for i below count, each on a thread of its own but the
/// first, which the calling thread makes; count 0 is taken for 1. Every
/// call runs to its end before this returns. An exception thrown by a call
/// ends only that call, the others go on, and the first one is thrown
/// again at the end; a call left to the calling thread is not begun once
/// one has been thrown.
void run_on_threads(unsigned count, thread_work kind,
                    const std::function<void(unsigned)>& work);

}  // namespace qx
