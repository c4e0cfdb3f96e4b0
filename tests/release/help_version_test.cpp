#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/console_text.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx {
namespace {

using testing::banner_de;
using testing::banner_en;
using testing::banner_shell;
using testing::usage_de;
using testing::usage_en;

struct run_case {
  std::string what;
  std::vector<std::string> args;
  bool english;
  std::string output;
  int exit_code;
};

const run_case cases[] = {
    {"--help", {"--help"}, false, banner_de + usage_de, 0},
    {"--help, English", {"--help"}, true, banner_en + usage_en, 0},
    {"--version", {"--version"}, false, banner_de, 0},
    {"--version, English", {"--version"}, true, banner_en, 0},
    // With more words the first one names the file, as it always did.
    {"--help names the file before -sh",
     {"--help", "-sh"},
     false,
     banner_shell + "[QX]:5 \"--help\"\n[QX]:0 1\n\n",
     1},
    {"--version names the file before -q", {"--version", "-q"}, false, "", 1},
    // Later, either word is an option word that reads no number.
    {"--help behind the file does nothing",
     {"missing.dat", "--help", "-sh"},
     false,
     banner_shell + "[QX]:5 \"missing.dat\"\n[QX]:0 1\n\n",
     1},
    {"--version behind the file does nothing",
     {"missing.dat", "--version"},
     true,
     banner_en + "\nCannot find \"missing.dat\"\n",
     1},
    {"only the exact word counts",
     {"--Help"},
     false,
     banner_de + "\nKann \"--Help\" nicht finden.\n",
     1},
};

TEST(HelpVersion, InProcess) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::scratch_dir dir;
    testing::run_result got = testing::run_in_process(c.args, c.english);
    EXPECT_EQ(c.output, got.output);
    EXPECT_EQ(c.exit_code, got.exit_code);
  }
}

TEST(HelpVersion, RealProgram) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::scratch_dir dir;
    std::map<std::string, std::string> env;
    if (c.english) env["QX_G"] = "";
    testing::run_result got = testing::run_binary(c.args, env);
    EXPECT_EQ(c.output, got.output);
    EXPECT_EQ(c.exit_code, got.exit_code);
  }
}

TEST(HelpVersion, FileNamedHelpIsNotSplit) {
  testing::scratch_dir dir;
  testing::write_file("--help", std::string(30000, 'x'));
  testing::run_result got = testing::run_binary({"--help"});
  EXPECT_EQ(banner_de + usage_de, got.output);
  EXPECT_EQ(0, got.exit_code);
  EXPECT_EQ(std::vector<std::string>{"--help"}, testing::list_files());
}

}  // namespace
}  // namespace qx
