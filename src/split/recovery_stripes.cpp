/*
 * Shrinks the stripe first to fit the budget, and gives up threads only when it would become too
 * small.
 */
#include "split/recovery_stripes.h"

#include <algorithm>

namespace qx {

recovery_stripes recovery_stripes_for(std::size_t outputs, unsigned threads,
                                      std::int64_t data_size) {
  const auto buffers = static_cast<std::int64_t>(outputs) + 1;
  auto stripe_for = [&](std::int64_t t) {
    const std::int64_t fits = recovery_stripes_budget / (t * buffers);
    return std::min(largest_recovery_stripe,
                    fits / recovery_stripe_unit * recovery_stripe_unit);
  };
  std::int64_t t = std::max(1u, threads);
  // For 64 outputs and 64 threads the stripe rounds to 0, so t becomes 12582912 / (65 * 8192) =
  // 23.
  if (stripe_for(t) < smallest_recovery_stripe)
    t = std::max<std::int64_t>(
        1, recovery_stripes_budget / (buffers * smallest_recovery_stripe));
  // Beyond 3071 outputs even one thread's stripe rounds to 0, which the next line would divide by.
  const std::int64_t stripe = std::max(recovery_stripe_unit, stripe_for(t));
  const std::int64_t stripes = (data_size + stripe - 1) / stripe;
  return {stripe,
          static_cast<unsigned>(std::clamp<std::int64_t>(stripes, 1, t))};
}

}  // namespace qx
