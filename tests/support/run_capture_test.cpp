#include "support/run_capture.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

// A test that splits on several threads must be in qx_threaded_tests, which
// runs under ThreadSanitizer; in qx_tests the run is refused and the test
// fails.
TEST(RunInProcess, SeveralThreadsOutsideTheThreadedTestsFailTheTest) {
  scratch_dir scratch;
  write_file("data.bin", std::string(30000, 'x'));
  EXPECT_THROW(run_in_process({"data.bin", "-3"}, false, 952689600, nullptr, 2),
               std::logic_error);
  EXPECT_EQ(std::vector<std::string>{"data.bin"}, list_files());
  EXPECT_EQ(0, run_in_process({"data.bin", "-3"}).exit_code);
}

}  // namespace
}  // namespace qx::testing
