// The progress line of runs on several threads, each counting its blocks:
// the work's own stages in order, every drawing whole, the console's bytes
// those of the run without it.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/patterned.h"
#include "support/progress_capture.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"
#include "support/slow_run.h"

namespace qx::testing {
namespace {

using names = std::vector<std::string>;

// The source and two parts go; the recovery parts bring them back.
void lose_three() {
  std::remove("big.dat");
  std::remove("big.b03");
  std::remove("big.b06");
}

TEST(ProgressRunThreads, SplitRecoveryAndRebuildOnFourThreads) {
  constexpr unsigned threads = 4;
  const std::string source = patterned(3 << 20, 9);
  struct {
    names args;
    names stages;
  } steps[] = {
      {{"big.dat", "-8", "-p", "3"}, {"Splitting", "Recovery parts"}},
      {{"big.b01"},
       {"Checking parts", "Checking recovery parts", "Rebuilding lost parts"}},
  };
  std::string plain[2];
  {
    scratch_dir dir;
    write_file("big.dat", source);
    for (int i = 0; i < 2; ++i) {
      plain[i] =
          run_in_process(steps[i].args, true, 952689600, nullptr, threads)
              .output;
      std::remove("big.dat");
      std::remove("big.b03");
      std::remove("big.b06");
    }
  }
  scratch_dir dir;
  write_file("big.dat", source);
  for (int i = 0; i < 2; ++i) {
    std::ostringstream console;
    std::ostringstream terminal;
    const int code = run_slowly(
        steps[i].args, console,
        [&](steady_clock_function clock) {
          return progress_terminal{terminal, std::move(clock)};
        },
        threads);
    EXPECT_EQ(0, code) << console.str();
    EXPECT_EQ(plain[i], console.str());
    const progress_capture capture = take_apart(terminal.str());
    EXPECT_TRUE(capture.well_formed) << terminal.str();
    EXPECT_EQ(steps[i].stages, capture.stages);
    if (i == 0) lose_three();
  }
  EXPECT_TRUE(holds("big.dat", source));
}

}  // namespace
}  // namespace qx::testing
