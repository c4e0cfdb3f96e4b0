// End to end on Windows: qx.exe as a Windows user meets it. The batch files
// of tests/cmd hold the command lines as they are typed in a cmd window;
// cmd runs them, with a console of its own where the console's state is
// what counts.
#if defined(_WIN32)

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/fixed_timezone.h"
#include "support/reference_parts.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

using names = std::vector<std::string>;

// The lines of a text, without their ends.
names lines_of(const std::string& text) {
  names lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != text.npos;
       start = end + 1)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

class CmdWindow : public ::testing::Test {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;
};

// A German console shows code page 850, and every program run in the
// window relies on it. qx leaves it so, on a success and on a numbered
// end, and its output reaches the screen with the names' letters whatever
// the code page: a set cut on DOS whose name, in code page 850, has a ü.
// (Five runs under wine: about a second.)
TEST_F(CmdWindow, LeavesTheConsolesCodePageAsItWasFound) {
  const reference_set set{std::string(30000, 'd'), 10000, "M\x81LLER.TXT",
                          "19990102030406", 0x2A4320A3};
  for (int k = 1; k <= 3; ++k)
    write_file("muller.b0" + std::to_string(k), set.old_style(k));
  EXPECT_EQ(0, run_batch("code_page.bat", true).exit_code);
  const names probe = lines_of(read_file("probe.txt"));
  ASSERT_FALSE(probe.empty());
  EXPECT_EQ("code page 850", probe[0]);
  auto shown = [&probe](const std::string& line) {
    return std::find(probe.begin(), probe.end(), line) != probe.end();
  };
  EXPECT_TRUE(
      shown("\"m\xC3\xBCller.txt\" (30000 Bytes) erfolgreich zusammengesetzt!"))
      << read_file("probe.txt");
  EXPECT_TRUE(shown("Kann \"fehlt.B01\" nicht finden."))
      << read_file("probe.txt");
  EXPECT_TRUE(file_exists("m\xC3\xBCller.txt"));
}

}  // namespace
}  // namespace qx::testing

#endif
