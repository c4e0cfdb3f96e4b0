#include "split/split_plan.h"

#include <gtest/gtest.h>

#include "control/range.h"

namespace qx {
namespace {

part_selection all_parts() {
  part_selection s{};
  s.fill(1);
  return s;
}

TEST(SplitPlan, CountsAndSizes) {
  struct {
    std::int64_t length;
    std::int32_t param;
    std::int32_t count;
    std::int32_t size;
  } cases[] = {
      {100000, 20000, 5, 20000},
      {100000, 5, 5, 20000},
      {100000, 7, 7, 14286},
      {100000, 50000, 2, 50000},
      {100000, 256, 10, 10000},
      {100000, 0, 10, 10000},
      {6000000, 20000, 200, 30000},
      {5099999, 20000, 255, 20000},
      {5100000, 20000, 170, 30000},
      {20001, 20000, 2, 20000},
      {9999, 2, 2, 5000},
      {2147483647, 20000, 255, 8430000},
      {2147483647, 2, 2, 1073741824},
  };
  for (const auto& c : cases) {
    plan_outcome out = compute_plan(c.length, c.param, all_parts());
    EXPECT_EQ(plan_refusal::none, out.refusal) << c.length << " " << c.param;
    EXPECT_FALSE(out.plan.no_split);
    EXPECT_EQ(c.count, out.plan.part_count) << c.length << " " << c.param;
    EXPECT_EQ(c.size, out.plan.split_size) << c.length << " " << c.param;
  }
}

TEST(SplitPlan, WholeFileMode) {
  struct {
    std::int64_t length;
    std::int32_t param;
  } cases[] = {{100000, 1}, {20000, 20000}, {3000, 20000},
               {0, 20000},  {0, 0},         {4999, 1}};
  for (const auto& c : cases) {
    plan_outcome out = compute_plan(c.length, c.param, all_parts());
    EXPECT_EQ(plan_refusal::none, out.refusal);
    EXPECT_TRUE(out.plan.no_split) << c.length << " " << c.param;
    EXPECT_EQ(1, out.plan.part_count);
    EXPECT_EQ(c.length, out.plan.split_size);
  }
}

TEST(SplitPlan, Refusals) {
  part_selection nine_up{};
  for (std::size_t j = 9; j <= 255; ++j) nine_up[j] = 1;
  struct {
    std::int64_t length;
    std::int32_t param;
    const part_selection& wanted;
    plan_refusal refusal;
  } cases[] = {
      {3000, 2, all_parts(), plan_refusal::too_short},
      {100000, 30, all_parts(), plan_refusal::too_small},
      {100000, 255, all_parts(), plan_refusal::too_small},
      {5000, 2, all_parts(), plan_refusal::too_small},
      {100000, 20000, nine_up, plan_refusal::beyond_count},
      {100000, -5, all_parts(), plan_refusal::beyond_count},
      {4000, -5, all_parts(), plan_refusal::too_short},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.refusal, compute_plan(c.length, c.param, c.wanted).refusal)
        << c.length << " " << c.param;
}

TEST(SplitPlan, WantedRange) {
  part_selection two_three{};
  two_three[2] = two_three[3] = 1;
  plan_outcome out = compute_plan(100000, 20000, two_three);
  EXPECT_EQ(2, out.plan.first_wanted);
  EXPECT_EQ(3, out.plan.last_wanted);
}

}  // namespace
}  // namespace qx
