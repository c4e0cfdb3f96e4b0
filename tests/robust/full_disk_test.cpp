// The real program on a disk that takes no more: a file size limit makes
// its writes fail as a full disk does. Nothing is lost, nothing is left
// half written.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/patterned.h"
#include "support/posix_on_windows.h"
#include "support/qx_command.h"
#include "support/reference_parts.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

using names = std::vector<std::string>;

TEST(FullDisk, FileSizeLimitOfTheRealProgram) {
  QX_SKIP_ON_WINDOWS("a POSIX shell (ulimit -f)");
  const std::string source = patterned(30000, 17);
  reference_set ref{source, 10000, "data.bin", "20000310120000", 0x286A6000};
  struct {
    const char* what;
    std::map<std::string, std::string> before;  // the folder at the start
    std::string args;
    int limit_kib;
    std::string last_lines;  // the end of the shell-mode output
  } cases[] = {
      {"combine new style",
       {{"data.b01", ref.new_style(1)},
        {"data.b02", ref.new_style(2)},
        {"data.b03", ref.new_style(3)}},
       "data.b01",
       20,
       "[QX]:106 \"data.$in\"\n[QX]:0 7\n\n"},
      {"combine old style",
       {{"data.b01", ref.old_style(1)},
        {"data.b02", ref.old_style(2)},
        {"data.b03", ref.old_style(3)}},
       "data.b01",
       20,
       "[QX]:106 \"data.$in\"\n[QX]:0 7\n\n"},
      {"upload file",
       {{"data.bin", source}},
       "data.bin -3 -u",
       20,
       "[QX]:15 \"data.upl\"\n[QX]:0 7\n\n"},
      {"AUTOBIN parts",
       {{"data.bin", source}},
       "data.bin -3 -b -o",
       9,
       "[QX]:15 \"data.u01\"\n[QX]:0 7\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    for (const auto& [name, bytes] : c.before) write_file(name, bytes);
    run_result r =
        run_shell("ulimit -f " + std::to_string(c.limit_kib) + " && exec " +
                  qx_shell_command() + " " + c.args + " -sh");
    EXPECT_EQ(7, r.exit_code);
    ASSERT_GE(r.output.size(), c.last_lines.size());
    EXPECT_EQ(c.last_lines,
              r.output.substr(r.output.size() - c.last_lines.size()));
    names expected;
    for (const auto& [name, bytes] : c.before) {
      expected.push_back(name);
      EXPECT_EQ(bytes, read_file(name)) << name;
    }
    EXPECT_EQ(expected, list_files());
  }
}

}  // namespace
}  // namespace qx::testing
