/*
 * Cuts a byte range into adjoining stretches of whole stripes and runs one call of work per
 * stretch on threads, all sharing one stop flag.
 */
#include "format/stripe_stretches.h"

#include <algorithm>

#include "format/thread_runner.h"

namespace qx {

std::vector<stripe_stretch> stripe_stretches(std::int64_t size,
                                             std::int64_t stripe,
                                             unsigned threads) {
  const std::int64_t stripes = (size + stripe - 1) / stripe;
  // At least 1 even for size 0, which then gets one empty stretch and keeps the divisions by count
  // below valid.
  const auto count = static_cast<std::int64_t>(
      std::clamp<std::int64_t>(stripes, 1, std::max<std::int64_t>(threads, 1)));
  std::vector<stripe_stretch> stretches(static_cast<std::size_t>(count));
  for (std::int64_t t = 0; t < count; ++t) {
    stripe_stretch& s = stretches[static_cast<std::size_t>(t)];
    // Begin uses the formula of the previous end, so no gap opens: 10 bytes, stripe 4, 2 threads
    // give 3 stripes, cut into [0, 4) and [4, 10).
    s.begin = stripes * t / count * stripe;
    s.end = std::min(size, stripes * (t + 1) / count * stripe);
  }
  return stretches;
}

void run_stretches(
    std::size_t count,
    const std::function<bool(std::size_t, const std::atomic<bool>&)>& work) {
  if (count == 0) return;
  std::atomic<bool> stop{false};
  run_on_threads(static_cast<unsigned>(count), thread_work::by_index,
                 [&](unsigned i) {
                   bool done = false;
                   try {
                     done = work(i, stop);
                   } catch (...) {
                     // Set before rethrowing, so the other stretches can stop early.
                     stop = true;
                     throw;
                   }
                   if (!done) stop = true;
                 });
}

}  // namespace qx
