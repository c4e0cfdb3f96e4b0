// Real runs of qx in unlucky surroundings: a console whose reader has gone.
// Every run ends by itself, with its own exit code, and loses nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/fixed_timezone.h"
#include "support/patterned.h"
#include "support/reference_parts.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

using names = std::vector<std::string>;

// Runs qx in dir to its end with a console whose reader is gone before the
// run starts, so that every write to it fails (EPIPE).
int run_with_closed_console(const std::string& dir, const names& args) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  ::close(ends[0]);
  pid_t pid = start_qx(dir, args, ends[1]);
  ::close(ends[1]);
  return wait_qx(pid, 10);
}

TEST(ClosedConsole, RunGoesOnAndEndsWithItsOwnCode) {
  scratch_dir scratch;
  fixed_timezone tz{"UTC0"};
  const std::string source = patterned(100000, 41);
  reference_set ref{source, 20000, "data.bin", "20000310120000"};
  std::map<std::string, std::string> bytes{{"data.bin", source}};
  for (int k = 1; k <= 5; ++k)
    bytes["data.b0" + std::to_string(k)] = ref.new_style(k);
  const names all_parts{"data.b01", "data.b02", "data.b03", "data.b04",
                        "data.b05"};
  const names without_3{"data.b01", "data.b02", "data.b04", "data.b05"};
  names split_result = all_parts;
  split_result.push_back("data.bin");

  struct {
    const char* what;
    names before;
    names args;
    int code;
    names after;  // the whole folder; no temporary file
  } cases[] = {
      {"split", {"data.bin"}, {"data.bin", "-5", "-sh"}, 0, split_result},
      {"combine", all_parts, {"data.b01", "-sh"}, 0, {"data.bin"}},
      {"combine without part 3", without_3, {"data.b01", "-sh"}, 12, without_3},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = "case" + std::to_string(n++);
    ::mkdir(dir.c_str(), 0755);
    for (const std::string& name : c.before)
      write_file(dir + "/" + name, bytes.at(name));
    if (file_exists(dir + "/data.bin"))
      set_mtime(dir + "/data.bin", 952689600);  // 2000-03-10 12:00:00
    EXPECT_EQ(c.code, run_with_closed_console(dir, c.args));
    EXPECT_EQ(c.after, list_files(dir));
    for (const std::string& name : c.after)
      EXPECT_TRUE(holds(dir + "/" + name, bytes.at(name))) << name;
  }
}

}  // namespace
}  // namespace qx::testing
