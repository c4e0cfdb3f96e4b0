/*
 * Runs one table of command lines both in process and through the real program, expecting the same
 * console bytes and exit code from each. The cases are early ends: usage text, too many arguments,
 * syntax errors, a missing file. Outside shell mode, QX_G being defined, whatever its value, turns
 * the German texts English.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/console_text.h"
#include "support/posix_on_windows.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx {
namespace {

using testing::banner_de;
using testing::banner_en;
using testing::banner_shell;
using testing::usage_de;
using testing::usage_en;

// Three words and twelve copies of -b make 15 arguments. With -q and -sh among the first three,
// the full usage text shows that the count ends the run before either takes effect.
std::vector<std::string> too_many() {
  std::vector<std::string> args{"file", "-q", "-sh"};
  args.resize(15, "-b");
  return args;
}

struct run_case {
  std::string what;
  std::vector<std::string> args;
  std::optional<std::string> qx_g;  // the value of QX_G, when defined
  std::string output;
  int exit_code;
};

// Order matters in the syntax cases: a stray word before -q is reported in full, one behind it
// ends silently, both with code 10.
const run_case cases[] = {
    {"no arguments", {}, {}, banner_de + usage_de, 11},
    {"no arguments, English", {}, "en", banner_en + usage_en, 11},
    {"QX_G defined but empty", {}, "", banner_en + usage_en, 11},
    {"15 arguments, -q and -sh unread",
     too_many(),
     {},
     banner_de + "Zuviele Kommandozeilenparameter!\n\n" + usage_de,
     9},
    {"15 arguments, English", too_many(), "1",
     banner_en + "Too many command line parms!\n\n" + usage_en, 9},
    {"stray word before -q",
     {"file", "-b", "stray", "-q"},
     {},
     banner_de + "Syntax Fehler!\n\n" + usage_de,
     10},
    {"stray word before -q, English",
     {"file", "stray", "-q"},
     "",
     banner_en + "Syntax error!\n\n" + usage_en,
     10},
    {"stray word behind -q", {"file", "-q", "stray"}, {}, "", 10},
    {"syntax error in shell mode",
     {"file", "-sh", "stray"},
     {},
     banner_shell + "[QX]:301 \n[QX]:302 \n[QX]:0 10\n\n",
     10},
    {"shell mode ignores -q",
     {"file", "-Q", "-SH", "-u", "-r", "-4", "stray"},
     "",
     banner_shell + "[QX]:301 \n[QX]:302 \n[QX]:0 10\n\n",
     10},
    {"missing file in quiet mode", {"missing.dat", "-q"}, {}, "", 1},
};

TEST(UsageRun, InProcess) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::scratch_dir dir;
    // Only whether QX_G is defined is passed on, so "" counts like "en".
    testing::run_result got =
        testing::run_in_process(c.args, c.qx_g.has_value());
    EXPECT_EQ(c.output, got.output);
    EXPECT_EQ(c.exit_code, got.exit_code);
  }
}

TEST(UsageRun, RealProgram) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::scratch_dir dir;
    std::map<std::string, std::string> env;
    // An empty optional adds no entry; an empty string still defines QX_G.
    if (c.qx_g) env["QX_G"] = *c.qx_g;
    testing::run_result got = testing::run_binary(c.args, env);
    EXPECT_EQ(c.output, got.output);
    EXPECT_EQ(c.exit_code, got.exit_code);
  }
}

TEST(UsageRun, EnvironmentNameIsUpperCase) {
  QX_SKIP_ON_WINDOWS(
      "environment names that differ by case (Windows takes qx_g for QX_G)");
  testing::scratch_dir dir;
  // Defined in lower case only, the variable must leave the texts German.
  testing::run_result got = testing::run_binary({}, {{"qx_g", ""}});
  EXPECT_EQ(banner_de + usage_de, got.output);
  EXPECT_EQ(11, got.exit_code);
}

}  // namespace
}  // namespace qx
