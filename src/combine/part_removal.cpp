/*
 * Hands out the numbers 1 to count through one shared atomic counter, so each is taken once.
 */
#include "combine/part_removal.h"

#include <algorithm>
#include <atomic>

#include "format/thread_runner.h"

namespace qx {

void remove_on_threads(unsigned count, unsigned threads,
                       const std::function<void(unsigned k)>& remove) {
  // clamp needs an upper bound of at least 1, even for count 0.
  threads = std::clamp(threads, 1u, std::max(count, 1u));
  std::atomic<unsigned> next{1};
  run_on_threads(threads, thread_work::shared, [&](unsigned) {
    for (unsigned k; (k = next.fetch_add(1)) <= count;) remove(k);
  });
}

}  // namespace qx
