// End to end: recovery parts made by several threads over disjoint
// stretches of stripes, byte for byte what the code defines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixed_timezone.h"
#include "support/patterned.h"
#include "support/reference_recovery.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

class RecoveryParts : public ::testing::Test {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;
};

TEST_F(RecoveryParts, ThreadsWriteTheSameRecoveryParts) {
  // Parts of 833334 bytes: four stripes of recovery data, one a thread.
  const std::string source = patterned(2'500'000, 777);
  std::vector<std::string> recovery[2];
  std::string console[2];
  for (unsigned round = 0; round < 2; ++round) {
    const unsigned threads = round == 0 ? 1 : 4;
    scratch_dir inner;
    write_file("data.bin", source);
    set_mtime("data.bin", 952689600);
    run_result r = run_in_process({"data.bin", "-3", "-p", "3"}, false,
                                  952689600, nullptr, threads);
    ASSERT_EQ(0, r.exit_code) << r.output;
    console[round] = r.output;
    EXPECT_EQ(7u, list_files().size());
    for (const char* name : {"data.r01", "data.r02", "data.r03"})
      recovery[round].push_back(read_file(name));
  }
  EXPECT_EQ(console[0], console[1]);
  for (unsigned j = 0; j < 3; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(reference_recovery_part(source, 833334, j, 3, "data.bin",
                                      "20000310120000"),
              recovery[1][j]);
    EXPECT_EQ(recovery[0][j], recovery[1][j]);
  }
}

}  // namespace
}  // namespace qx::testing
