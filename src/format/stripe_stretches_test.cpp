#include "format/stripe_stretches.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

// The stretches follow each other from 0 to the size, each but the last
// of whole stripes, none empty, their stripe counts at most one apart.
TEST(StripeStretches, CoverTheSizeInWholeStripes) {
  struct row {
    std::int64_t size, stripe;
    unsigned threads;
    std::size_t count;
  };
  const row rows[] = {
      {10, 4, 1, 1},
      {10, 4, 2, 2},
      {10, 4, 3, 3},
      {10, 4, 8, 3},
      {12, 4, 3, 3},
      {1, 4, 8, 1},
      {0, 4, 4, 1},
      {100, 10, 0, 1},
      {100, 10, 3, 3},
      {101, 10, 4, 4},
      {1 << 20, 1 << 18, 15, 4},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message()
                 << r.size << " " << r.stripe << " " << r.threads);
    const std::vector<stripe_stretch> s =
        stripe_stretches(r.size, r.stripe, r.threads);
    ASSERT_EQ(r.count, s.size());
    std::int64_t at = 0;
    std::int64_t fewest = r.size, most = 0;
    for (std::size_t t = 0; t < s.size(); ++t) {
      EXPECT_EQ(at, s[t].begin);
      EXPECT_TRUE(s[t].end > s[t].begin || r.size == 0);
      if (t + 1 < s.size()) {
        EXPECT_EQ(0, (s[t].end - s[t].begin) % r.stripe);
      }
      const std::int64_t stripes =
          (s[t].end - s[t].begin + r.stripe - 1) / r.stripe;
      fewest = std::min(fewest, stripes);
      most = std::max(most, stripes);
      at = s[t].end;
    }
    EXPECT_EQ(r.size, at);
    EXPECT_LE(most - fewest, 1);
  }
}

}  // namespace
}  // namespace qx
