#include "split/split_thread_count.h"

#include <gtest/gtest.h>

#include "common/settings.h"

namespace qx {
namespace {

split_plan plan_of(std::int32_t length, std::int32_t count, std::int32_t size,
                   std::uint16_t options = 0) {
  split_plan p;
  p.file_length = length;
  p.part_count = count;
  p.split_size = size;
  p.option_flags = options;
  return p;
}

TEST(SplitThreadCount, SmallWorkTakesOneThread) {
  struct row {
    split_plan plan;
    unsigned last;
    unsigned offered;
    unsigned by_work;  // what a run that sizes the work takes
    unsigned asked;    // what a run that takes all the threads takes
  };
  const row rows[] = {
      {plan_of(50'000, 10, 5'000), 10, 4, 1, 4},
      {plan_of(2'000'000, 200, 10'000), 200, 4, 1, 4},
      {plan_of(7'999'999, 10, 800'000), 10, 4, 1, 4},
      {plan_of(8'000'000, 10, 800'000), 10, 4, 4, 4},
      {plan_of(64'000'000, 10, 6'400'000), 10, 4, 4, 4},
      // Parts too small to pay, in a file that would.
      {plan_of(16'000'000, 200, 80'000), 200, 4, 1, 4},
      {plan_of(25'500'000, 255, 100'000), 255, 4, 4, 4},
      // Only what the range writes counts: parts 1 and 2 of 4 MB each.
      {plan_of(64'000'000, 16, 4'000'000), 2, 4, 2, 2},
      {plan_of(64'000'000, 16, 4'000'000), 1, 4, 1, 1},
      // Never more threads than parts, nor than offered.
      {plan_of(64'000'000, 3, 21'333'334), 3, 4, 3, 3},
      {plan_of(64'000'000, 10, 6'400'000), 10, 1, 1, 1},
      // One upload file takes its writes one at a time: four threads at
      // most, however many are offered.
      {plan_of(64'000'000, 10, 6'400'000, OPT_UPLOAD_SINGLE), 10, 4, 4, 4},
      {plan_of(64'000'000, 10, 6'400'000, OPT_UPLOAD_SINGLE), 10, 8, 4, 8},
      {plan_of(64'000'000, 10, 6'400'000, OPT_UPLOAD_SINGLE), 10, 1, 1, 1},
      {plan_of(4'000'000, 10, 400'000, OPT_UPLOAD_SINGLE), 10, 4, 1, 4},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.plan.file_length);
    SCOPED_TRACE(r.plan.split_size);
    EXPECT_EQ(r.by_work, split_threads_for(r.plan, r.last, r.offered, true));
    EXPECT_EQ(r.asked, split_threads_for(r.plan, r.last, r.offered, false));
  }
  // The whole file is written in order.
  split_plan whole = plan_of(64'000'000, 1, 64'000'000);
  whole.no_split = true;
  EXPECT_EQ(1u, split_threads_for(whole, 1, 4, true));
  EXPECT_EQ(1u, split_threads_for(whole, 1, 4, false));
}

}  // namespace
}  // namespace qx
