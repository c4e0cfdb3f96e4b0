#include "format/stripe_stretches.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace qx {

std::vector<stripe_stretch> stripe_stretches(std::int64_t size,
                                             std::int64_t stripe,
                                             unsigned threads) {
  const std::int64_t stripes = (size + stripe - 1) / stripe;
  const auto count = static_cast<std::int64_t>(
      std::clamp<std::int64_t>(stripes, 1, std::max<std::int64_t>(threads, 1)));
  std::vector<stripe_stretch> stretches(static_cast<std::size_t>(count));
  for (std::int64_t t = 0; t < count; ++t) {
    stripe_stretch& s = stretches[static_cast<std::size_t>(t)];
    s.begin = stripes * t / count * stripe;
    s.end = std::min(size, stripes * (t + 1) / count * stripe);
  }
  return stretches;
}

void run_stretches(
    std::size_t count,
    const std::function<bool(std::size_t, const std::atomic<bool>&)>& work) {
  std::atomic<bool> stop{false};
  std::mutex unexpected_mutex;
  std::exception_ptr unexpected;
  auto run = [&](std::size_t i) {
    bool done = false;
    try {
      done = work(i, stop);
    } catch (...) {
      std::lock_guard lock(unexpected_mutex);
      if (!unexpected) unexpected = std::current_exception();
    }
    if (!done) stop = true;
  };
  {
    std::vector<std::jthread> helpers;
    std::size_t started = 1;
    try {
      for (; started < count; ++started) helpers.emplace_back(run, started);
    } catch (const std::system_error&) {
      // The stretches no thread took are done by this one.
    }
    if (count > 0) run(0);
    for (std::size_t i = started; i < count; ++i) run(i);
  }
  if (unexpected) std::rethrow_exception(unexpected);
}

}  // namespace qx
