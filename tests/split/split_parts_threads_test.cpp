// End to end: the part files of a split written by several threads, byte
// for byte the same as one thread's.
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

// Splits a source of 3000000 bytes with one thread and then with four, and holds both runs against
// the same reference parts. Each case gives the options, the part numbers that must appear and the
// form of the reference: new style, old style or wrapped. The suite has the same name as the one
// in split_parts_test.cpp, and GoogleTest accepts one fixture class for a suite name in a program,
// so the two files belong in separate test programs.
class SplitParts : public ::testing::Test {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;
};

TEST_F(SplitParts, ThreadsWriteTheSameParts) {
  // Parts larger than the buffers, written by four threads at once.
  const std::string source = patterned(3'000'000, 12345);
  const std::int32_t split_size = 428572;  // 3000000 in 7 parts
  reference_set ref{source, split_size, "data.bin", "20000310120000",
                    0x286A6000};
  ASSERT_EQ(7, ref.part_count());
  struct {
    std::vector<std::string> options;
    std::vector<int> parts;
    bool old_style = false;
    bool bin = false;
  } cases[] = {
      {{}, {1, 2, 3, 4, 5, 6, 7}},
      {{"-o"}, {1, 2, 3, 4, 5, 6, 7}, true},
      {{"-r", "2,5-6"}, {2, 5, 6}},
      {{"-o", "-r", "3-"}, {3, 4, 5, 6, 7}, true},
      {{"-b"}, {1, 2, 3, 4, 5, 6, 7}, false, true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"data.bin", "-7"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    std::string one_thread_console;
    // One thread has to come first: its console text is what the run with four is compared with.
    for (unsigned threads : {1u, 4u}) {
      scratch_dir inner;
      write_file("data.bin", source);
      set_mtime("data.bin", 952689600);
      run_result r = run_in_process(args, false, 952689600, nullptr, threads);
      ASSERT_EQ(0, r.exit_code) << r.output;
      if (threads == 1) one_thread_console = r.output;
      EXPECT_EQ(one_thread_console, r.output);
      EXPECT_EQ(c.parts.size() + 1, list_files().size());
      for (int k : c.parts) {
        std::string part = c.old_style ? ref.old_style(k) : ref.new_style(k);
        std::string name = set_file_name("data", 'b', static_cast<unsigned>(k));
        if (c.bin) {
          std::string title =
              "\r\rPart 0" + std::to_string(k) +
              "h of 07h of \"data.bin\" (splitsize 428572):\r\r";
          // The block carries the name data.b0k, so it is built before name changes to the
          // data.u0k of the file on disk.
          part = reference_bin_block(title + "<QX2.00g/20000310 by VORNIK>\r",
                                     part, 0x286A6000, name);
          name = set_file_name("data", 'u', static_cast<unsigned>(k));
        }
        // EXPECT_TRUE keeps the 428572 bytes of a part out of the failure message, where EXPECT_EQ
        // would print both sides.
        EXPECT_TRUE(part == read_file(name)) << name << ", " << threads;
      }
    }
  }
}

}  // namespace
}  // namespace qx::testing
