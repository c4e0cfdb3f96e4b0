// End to end: recovery parts made by several threads over disjoint
// stretches of stripes, byte for byte what the code defines and what one
// thread writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixed_timezone.h"
#include "support/patterned.h"
#include "support/reference_parts.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

class RecoveryParts : public ::testing::Test {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;
};

// Every file a run leaves but the source, in name order.
std::vector<std::string> outputs() {
  std::vector<std::string> contents;
  for (const std::string& name : list_files())
    if (name != "data.bin") contents.push_back(name + ":" + read_file(name));
  return contents;
}

TEST_F(RecoveryParts, ThreadsWriteTheSameRecoveryParts) {
  // Parts of 500000 bytes: two stripes of 256 KiB of recovery data, one a
  // thread, in slices of 1536 bytes (S0 = 500000 / 1200 = 416, 500000 / 416
  // rounded up): the stretches meet within slice 170, whose CRCs join the
  // two threads' pieces.
  const std::string source = patterned(2'500'000, 777);
  const reference_set ref{source, 500000, "data.bin", "20000310120000"};
  const std::vector<std::string> option_sets[] = {{}, {"-u", "-+"}};
  for (const auto& options : option_sets) {
    std::vector<std::string> args{"data.bin", "-5", "-p", "3"};
    args.insert(args.end(), options.begin(), options.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    std::vector<std::string> files[2];
    std::string console[2];
    for (unsigned round = 0; round < 2; ++round) {
      scratch_dir inner;
      write_file("data.bin", source);
      set_mtime("data.bin", 952689600);
      run_result r =
          run_in_process(args, false, 952689600, nullptr, round == 0 ? 1 : 4);
      ASSERT_EQ(0, r.exit_code) << r.output;
      console[round] = r.output;
      files[round] = outputs();
    }
    EXPECT_EQ(console[0], console[1]);
    EXPECT_TRUE(files[0] == files[1]);
    if (!options.empty()) continue;
    ASSERT_EQ(8u, files[1].size());
    for (unsigned j = 0; j < 3; ++j)
      EXPECT_TRUE(set_file_name("data", 'r', j + 1) + ":" +
                      reference_recovery_part(ref, j + 1, 3) ==
                  files[1][5 + j])
          << j;
  }
}

}  // namespace
}  // namespace qx::testing
