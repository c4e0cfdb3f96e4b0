/*
 * Spreads the calls of one function over helper threads and the calling thread, and carries the
 * first exception back to the caller. The helpers live in an inner block, so they are joined at
 * its end and thrown is read after it without the lock.
 */
#include "format/thread_runner.h"

#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace qx {

void run_on_threads(unsigned count, thread_work kind,
                    const std::function<void(unsigned)>& work) {
  std::mutex thrown_mutex;
  std::exception_ptr thrown;
  auto run = [&](unsigned i) {
    try {
      work(i);
    } catch (...) {
      std::lock_guard lock(thrown_mutex);
      if (!thrown) thrown = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> helpers;
    unsigned started = 1;
    try {
      for (; started < count; ++started) helpers.emplace_back(run, started);
    } catch (const std::system_error&) {
      // Fewer threads than asked for: this one takes over what is left.
    }
    run(0);
    // If count is 5 and starting helper 3 fails, started stays 3, so calls 3 and 4 are made here.
    if (kind == thread_work::by_index)
      for (unsigned i = started; i < count; ++i) {
        {
          std::lock_guard lock(thrown_mutex);
          if (thrown) break;
        }
        run(i);
      }
  }
  if (thrown) std::rethrow_exception(thrown);
}

}  // namespace qx
