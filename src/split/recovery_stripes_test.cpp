#include "split/recovery_stripes.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(RecoveryStripes, FitTheBudgetOverAllThreads) {
  constexpr std::int64_t mib = std::int64_t{1} << 20;
  struct {
    std::size_t outputs;
    unsigned threads;
    std::int64_t data_size;
    std::int64_t stripe;
    unsigned used;
  } cases[] = {
      {1, 1, 8 * mib, 256 << 10, 1},  // 6 MiB a buffer: the largest stripe
      {8, 4, 8 * mib, 256 << 10, 4},  // 12 MiB / 36 > 256 KiB
      {64, 1, 8 * mib, 192512, 1},    // 12 MiB / 65 = 193583, in 4 KiB
      {64, 4, mib, 45056, 4},         // 12 MiB / 260 = 48395
      {64, 15, mib, 12288, 15},       // 12 MiB / 975 = 12905
      {64, 64, 64 * mib, 8192, 23},   // 8 KiB at the least: 23 threads
      {64, 4, 20000, 45056, 1},       // one stripe: one thread
      {3, 4, 500000, 256 << 10, 2},   // two stripes, two threads
      {1, 0, mib, 256 << 10, 1},      // no thread offered: one
      {1, 4, 2, 256 << 10, 1},        // the least recovery data
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.outputs << " outputs, " << c.threads
                                      << " threads, " << c.data_size);
    const recovery_stripes r =
        recovery_stripes_for(c.outputs, c.threads, c.data_size);
    EXPECT_EQ(c.stripe, r.stripe);
    EXPECT_EQ(c.used, r.threads);
  }
  for (std::size_t outputs = 1; outputs <= 64; ++outputs)
    for (unsigned threads = 1; threads <= 256; threads *= 2) {
      const recovery_stripes r =
          recovery_stripes_for(outputs, threads, 1 << 30);
      EXPECT_EQ(0, r.stripe % recovery_stripe_unit);
      EXPECT_LE(static_cast<std::int64_t>(outputs + 1) * r.threads * r.stripe,
                recovery_stripes_budget)
          << outputs << " outputs, " << threads << " threads";
      EXPECT_GE(r.threads, 1u);
      EXPECT_LE(r.threads, threads);
    }
}

}  // namespace
}  // namespace qx
