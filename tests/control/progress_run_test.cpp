// End to end in process: the progress line of long runs, on a terminal
// that is a string, timed by a clock that a slow disk moves on.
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

struct terminal_run {
  int exit_code;
  std::string console;
  std::string terminal;
};

// A slow run with a terminal that is a string.
terminal_run run_showing_progress(const names& args) {
  std::ostringstream console;
  std::ostringstream terminal;
  const int code = run_slowly(args, console, [&](steady_clock_function clock) {
    return progress_terminal{terminal, std::move(clock)};
  });
  return {code, console.str(), terminal.str()};
}

// A source of 3 MiB, long enough for several blocks of every stage.
void write_source() {
  write_file("big.dat", patterned(3 << 20, 7));
}

// Each run as it goes without a terminal, and on one: the same console
// bytes, the same files, and on the terminal the stages in their order,
// each drawing's count never going back, the line cleared at the end.
TEST(ProgressRun, LongRunsShowTheirStagesAndPrintTheSameBytes) {
  struct {
    names args;
    bool combine;  // of a split -5 -p 2 whose part 2 is lost
    names stages;
  } cases[] = {
      {{"big.dat", "-5"}, false, {"Splitting"}},
      {{"big.dat", "-5", "-p", "2"}, false, {"Splitting", "Recovery parts"}},
      {{"big.dat", "-5", "-u"}, false, {"Writing the upload file"}},
      {{"big.b01"},
       true,
       {"Checking parts", "Checking recovery parts", "Rebuilding lost parts"}},
  };
  for (const auto& c : cases) {
    const std::string what = c.args[0] + " " + std::to_string(c.args.size());
    auto prepare = [&] {
      write_source();
      if (!c.combine) return;
      ASSERT_EQ(0,
                run_in_process({"big.dat", "-5", "-p", "2", "-q"}).exit_code);
      std::remove("big.dat");
      std::remove("big.b02");
    };
    run_result plain;
    names plain_files;
    {
      scratch_dir dir;
      prepare();
      plain = run_in_process(c.args, true);
      plain_files = list_files();
    }
    scratch_dir dir;
    prepare();
    const terminal_run shown = run_showing_progress(c.args);
    EXPECT_EQ(0, shown.exit_code) << what;
    EXPECT_EQ(plain.output, shown.console) << what;
    EXPECT_EQ(plain_files, list_files()) << what;
    if (c.combine) {
      EXPECT_TRUE(holds("big.dat", patterned(3 << 20, 7)));
    }

    const progress_capture capture = take_apart(shown.terminal);
    EXPECT_TRUE(capture.well_formed) << what << "\n" << shown.terminal;
    EXPECT_EQ(c.stages, capture.stages) << what << "\n" << shown.terminal;
    // Within a stage the share done never goes back, and the last drawing
    // of a stage that ends before the next is due may show less than all.
    std::string stage;
    int before = 0;
    for (const std::string& text : capture.texts) {
      const std::string now_stage = text.substr(0, text.find(": "));
      if (now_stage != stage) before = 0;
      stage = now_stage;
      const std::size_t open = text.find(" (");
      ASSERT_NE(std::string::npos, open) << text;
      const int share = std::stoi(text.substr(open + 2));
      EXPECT_LE(before, share) << text;
      EXPECT_LE(share, 100) << text;
      before = share;
    }
  }
}

// Quiet, shell mode and a short run show nothing; neither does a terminal
// when the run ends before its first second is over.
TEST(ProgressRun, NothingInQuietOrShellModeOrWithinASecond) {
  for (const names& args : {names{"big.dat", "-5", "-p", "2", "-q"},
                            names{"big.dat", "-5", "-p", "2", "-sh"},
                            names{"big.dat", "-5", "-sh", "-q"}}) {
    scratch_dir dir;
    write_source();
    const terminal_run shown = run_showing_progress(args);
    EXPECT_EQ(0, shown.exit_code) << args.back();
    EXPECT_EQ("", shown.terminal) << args.back();
  }
  scratch_dir dir;
  write_file("small.dat", patterned(20000, 7));
  EXPECT_EQ("", run_showing_progress({"small.dat", "-2"}).terminal);
}

}  // namespace
}  // namespace qx::testing
