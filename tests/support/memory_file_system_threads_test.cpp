// The file system in memory under a split's threads: the parts they write
// into it are those of one thread, and every temporary name is gone.
#include <gtest/gtest.h>

#include <string>

#include "support/fixed_timezone.h"
#include "support/memory_file_system.h"
#include "support/patterned.h"
#include "support/run_capture.h"

namespace qx::testing {
namespace {

TEST(MemoryFileSystem, TakesTheCallsOfASplitsThreads) {
  fixed_timezone zone("UTC");
  const std::string source = patterned(3'000'000, 777);
  memory_file_system one;
  memory_file_system four;
  one.put("data.bin", source);
  four.put("data.bin", source);
  const run_result r1 =
      run_in_process({"data.bin", "-7"}, true, 952689600, &one, 1);
  const run_result r4 =
      run_in_process({"data.bin", "-7"}, true, 952689600, &four, 4);
  ASSERT_EQ(0, r1.exit_code) << r1.output;
  ASSERT_EQ(0, r4.exit_code) << r4.output;
  EXPECT_EQ(r1.output, r4.output);
  EXPECT_EQ(8u, four.files.size());
  for (const auto& [name, content] : one.files)
    EXPECT_EQ(content->data, four.files.at(name)->data) << name;
  EXPECT_TRUE(four.fresh.empty());
}

}  // namespace
}  // namespace qx::testing
