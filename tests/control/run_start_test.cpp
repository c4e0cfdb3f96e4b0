// End to end: the run tells the start-up the mode its messages took, and
// asks it, with the shell mode, whether the outputs go beside the file.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "control/run.h"
#include "files/native_file_system.h"
#include "support/scratch_dir.h"

namespace qx {
namespace {

TEST(RunStart, TheRunTellsItsModeAndAsksWithItsShellMode) {
  struct {
    std::vector<std::string> args;
    bool qx_g;
    bool shell;
    bool german;
  } cases[] = {
      {{"qx", "--version"}, false, false, true},
      {{"qx", "--version"}, true, false, false},
      {{"qx", "missing.dat", "-sh"}, false, true, true},
      {{"qx", "missing.dat", "-sh", "-q"}, true, true, false},
      {{"qx", "missing.dat", "-1", "-2"}, true, false, false},
  };
  testing::scratch_dir dir;
  native_file_system files;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + std::to_string(c.args.size()));
    std::vector<bool> asked;
    run_start start{[&](bool shell_mode) {
      asked.push_back(shell_mode);
      return false;
    }};
    start.mode.german = !c.german;
    start.mode.shell = !c.shell;
    std::ostringstream console;
    run_qx(
        c.args, c.qx_g, files, console, [] { return 0; }, 1, true, nullptr,
        &start);
    EXPECT_EQ(c.shell, start.mode.shell);
    EXPECT_EQ(c.german, start.mode.german);
    EXPECT_EQ(std::vector<bool>{c.shell}, asked);
  }
}

}  // namespace
}  // namespace qx
