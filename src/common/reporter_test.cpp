/*
 * Runs a reporter in shell mode on a string stream and compares the exact console text and the
 * exit code, both where end unwinds with run_end and where close returns.
 */
#include "common/reporter.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

namespace qx {
namespace {

print_mode shell_mode() {
  print_mode mode;
  mode.shell = true;
  return mode;
}

TEST(Reporter, AnEndShowsItsMessageThenTheCodeAndUnwinds) {
  struct {
    ending e;
    std::optional<std::string> arg;  // for the end's message
    int exit_code;
    std::string console;
  } cases[] = {
      {ending::too_short, "3000", 2, "[QX]:7 3000\n[QX]:0 2\n\n"},
      {ending::source_unreadable, "x.dat", 1, "[QX]:5 \"x.dat\"\n[QX]:0 1\n\n"},
      {ending::beyond_count, std::nullopt, 8, "[QX]:9 \n[QX]:0 8\n\n"},
      {ending::combined_parts_left, std::nullopt, 15, "[QX]:0 15\n\n"},
      // A completed split's code ends the output without a line break.
      {ending::split_done, std::nullopt, 0, "[QX]:0 0\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream console;
    // A new reporter for each case starts with msg_arg1 empty, so beyond_count, which gets no
    // argument, prints "[QX]:9 " with nothing behind the blank.
    reporter report(console);
    report.set_mode(shell_mode());
    std::optional<int> code;
    try {
      if (c.arg)
        report.end(c.e, *c.arg);
      else
        report.end(c.e);
    } catch (const run_end& end) {
      code = end.exit_code;
    }
    EXPECT_EQ(c.exit_code, code) << c.console;
    EXPECT_EQ(c.console, console.str());
  }
}

TEST(Reporter, CloseGivesTheCodeWithoutUnwinding) {
  std::ostringstream console;
  reporter report(console);
  report.set_mode(shell_mode());
  EXPECT_EQ(10, report.close(ending::syntax_error));
  EXPECT_EQ(0, report.close(ending::banner_shown));
  // syntax_error prints message 302 before its code; banner_shown has no message of its own. Its 0
  // replaces the 10 that the first close left in msg_arg1.
  EXPECT_EQ("[QX]:302 \n[QX]:0 10\n\n[QX]:0 0\n\n", console.str());
}

}  // namespace
}  // namespace qx
