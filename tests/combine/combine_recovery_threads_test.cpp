// End to end: lost parts rebuilt by several threads, each over its own
// stretch of stripes, give back the file byte for byte, and the run says
// what a run on one thread says.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/fixed_timezone.h"
#include "support/patterned.h"
#include "support/reference_parts.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

std::string part_name(unsigned k) {
  return set_file_name("data", 'b', static_cast<unsigned>(k));
}

std::string recovery_name(unsigned j) {
  return set_file_name("data", 'r', static_cast<unsigned>(j));
}

TEST(CombineRecoveryThreads, ThreadsRebuildTheSameBytes) {
  fixed_timezone tz{"UTC0"};
  scratch_dir dir;
  // Parts of 900001 bytes: four stripes of recovery data, the stretches of
  // the threads ending inside a block; the last part of 100 bytes lies in
  // the first stretch alone.
  const std::string source = patterned(4 * 900001 + 100, 41);
  const reference_set ref{source, 900001, "data.bin", "20000310120000", 0};
  struct loss {
    std::vector<unsigned> parts;     // data parts removed
    std::vector<unsigned> recovery;  // recovery parts removed
  };
  const loss losses[] = {
      {{1}, {}},     {{5}, {1}},      {{2, 4}, {}},
      {{1, 5}, {3}}, {{1, 3, 5}, {}}, {{2, 3, 4}, {}},
  };
  std::vector<std::string> parts;
  std::vector<std::string> recovery;
  for (int k = 1; k <= ref.part_count(); ++k) parts.push_back(ref.new_style(k));
  for (unsigned j = 1; j <= 3; ++j)
    recovery.push_back(reference_recovery_part(ref, j, 3));
  for (const loss& l : losses) {
    SCOPED_TRACE(::testing::PrintToString(l.parts));
    std::string console[3];
    const unsigned thread_counts[] = {1, 3, 8};
    for (unsigned t = 0; t < 3; ++t) {
      scratch_dir inner;
      for (unsigned k = 1; k <= parts.size(); ++k)
        write_file(part_name(k), parts[k - 1]);
      for (unsigned j = 1; j <= 3; ++j)
        write_file(recovery_name(j), recovery[j - 1]);
      for (unsigned k : l.parts) std::remove(part_name(k).c_str());
      for (unsigned j : l.recovery) std::remove(recovery_name(j).c_str());
      run_result r = run_in_process({"data.b01"}, true, 952689600, nullptr,
                                    thread_counts[t]);
      ASSERT_EQ(0, r.exit_code) << thread_counts[t] << r.output;
      EXPECT_TRUE(source == read_file("data.bin")) << thread_counts[t];
      EXPECT_EQ(std::vector<std::string>{"data.bin"}, list_files());
      console[t] = r.output;
    }
    EXPECT_EQ(console[0], console[1]);
    EXPECT_EQ(console[0], console[2]);
  }
}

}  // namespace
}  // namespace qx::testing
