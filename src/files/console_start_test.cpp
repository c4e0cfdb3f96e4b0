#include "files/console_start.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(WaitsForKey, OnlyOnAConsoleOfItsOwnOutsideShellModeWithKeysToCome) {
  struct row {
    unsigned processes;
    bool shell_mode;
    bool input_is_console;
    bool waits;
  };
  const row table[] = {
      {1, false, true, true},    // started from Explorer
      {2, false, true, false},   // in a console window with its shell
      {3, false, true, false},   // one program of a pipeline in a window
      {0, false, true, false},   // no console, or nothing to tell
      {1, true, true, false},    // shell mode: another program reads it
      {1, false, false, false},  // input redirected: no key can come
      {1, true, false, false},  {2, true, false, false},
  };
  for (const row& r : table)
    EXPECT_EQ(r.waits,
              waits_for_key({r.processes, r.input_is_console}, r.shell_mode))
        << r.processes << " processes, shell mode " << r.shell_mode
        << ", input a console " << r.input_is_console;
}

}  // namespace
}  // namespace qx
