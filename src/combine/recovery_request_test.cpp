#include "combine/recovery_request.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(RecoveryRequest, AsksForTheLowestNumbersNotHeld) {
  const set_key five{5, 20000, 100000, "test.exe", "20000310120000"};
  const set_key many{200, 5000, 1000000, "big.dat", "20000310120000"};
  struct {
    set_key set;
    unsigned needed;
    std::vector<unsigned> held;
    std::string range;
    std::string command;
  } cases[] = {
      {five, 2, {1, 2, 3}, "4-5", "qx test.exe -20000 -p 5 -pr 4-5"},
      {five, 2, {2}, "1,3", "qx test.exe -20000 -p 3 -pr 1,3"},
      {five, 1, {}, "1", "qx test.exe -20000 -p 1 -pr 1"},
      // No more recovery parts than data parts: one can be asked for.
      {five, 3, {1, 2, 3, 4}, "5", "qx test.exe -20000 -p 5 -pr 5"},
      // Numbers in hex, as -pr reads them, at most 64 (0x40).
      {many,
       3,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 11},
       "a,c-d",
       "qx big.dat -5000 -p 13 -pr a,c-d"},
      {many, 1,
       [] {
         std::vector<unsigned> all;
         for (unsigned j = 1; j <= 63; ++j) all.push_back(j);
         return all;
       }(),
       "40", "qx big.dat -5000 -p 64 -pr 40"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const recovery_request r = request_for(c.set, c.needed, c.held);
    EXPECT_EQ(c.range, r.range);
    EXPECT_EQ(c.command, r.command);
  }
  std::vector<unsigned> all;
  for (unsigned j = 1; j <= 5; ++j) all.push_back(j);
  EXPECT_TRUE(request_for(five, 1, all).numbers.empty());
}

// The split parameter that makes the same parts: the part size when the
// planner takes it as it is, else the count.
TEST(RecoveryRequest, SplitParameterCutsTheSameParts) {
  struct {
    set_key set;
    const char* parameter;
  } cases[] = {
      {{5, 20000, 100000, "a", ""}, "-20000"},
      {{3, 33334, 100000, "a", ""}, "-33334"},
      // 255 parts of 5000 bytes: -5000 would be raised to 10000, -255 cuts
      // them.
      {{255, 5000, 1275000, "a", ""}, "-255"},
      {{6, 7, 40, "a", ""}, "-6"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.parameter, split_parameter_for(c.set)) << c.set.total_length;
}

}  // namespace
}  // namespace qx
