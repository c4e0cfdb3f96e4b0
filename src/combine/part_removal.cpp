#include "combine/part_removal.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace qx {

void remove_on_threads(unsigned count, unsigned threads,
                       const std::function<void(unsigned k)>& remove) {
  threads = std::clamp(threads, 1u, std::max(count, 1u));
  if (threads == 1) {
    for (unsigned k = 1; k <= count; ++k) remove(k);
    return;
  }
  std::atomic<unsigned> next{1};
  std::mutex failure_mutex;
  std::exception_ptr failure;
  auto work = [&] {
    try {
      for (unsigned k; (k = next.fetch_add(1)) <= count;) remove(k);
    } catch (...) {
      std::lock_guard lock(failure_mutex);
      if (!failure) failure = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> helpers;
    try {
      for (unsigned i = 1; i < threads; ++i) helpers.emplace_back(work);
    } catch (const std::system_error&) {
      // Fewer threads remove the same parts.
    }
    work();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace qx
