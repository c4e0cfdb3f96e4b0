#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace qx {

/// A stretch [begin, end) of the recovery data, in whole stripes but at
/// the end: what one thread makes or rebuilds, with buffers of its own.
struct stripe_stretch {
  std::int64_t begin = 0;
  std::int64_t end = 0;
};

/// Divides size bytes, in stripes of stripe bytes, into as many stretches
/// as threads (at least one, at most one for each stripe), as even as whole
/// stripes let them be.
std::vector<stripe_stretch> stripe_stretches(std::int64_t size,
                                             std::int64_t stripe,
                                             unsigned threads);

/// Calls work(i, stop) for each i below count: on a thread of its own for
/// each but the first, which this thread does, with the ones no thread
/// could be started for. A work that returns false (a failure it keeps for
/// its caller) or throws sets stop, which the others look at between
/// stripes. The first exception is thrown again once all have ended.
void run_stretches(
    std::size_t count,
    const std::function<bool(std::size_t, const std::atomic<bool>&)>& work);

}  // namespace qx
