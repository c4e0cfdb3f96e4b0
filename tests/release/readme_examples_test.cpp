#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/fixed_timezone.h"
#include "support/markdown_examples.h"
#include "support/patterned.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx {
namespace {

using testing::markdown_example;

std::string readme_text() {
  std::ifstream in(QX_README, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the steps of an example's marker set up, and what they ask of its
// commands.
struct example_setting {
  std::map<std::string, std::string> environment;
  int exit_code = 0;
};

std::vector<std::string> without_program(const std::vector<std::string>& w) {
  return {w.begin() + 1, w.end()};
}

// Carries out the steps in the current folder:
//   english           the commands run with QX_G defined
//   file NAME SIZE    a source of SIZE bytes, of the fixtures' fixed time
//   qx ARGS...        a run that must end with exit code 0 (to cut parts)
//   remove NAME       a part lost on the way
//   damage NAME       a byte in the middle of the file flipped
//   exit CODE         the exit code of every command of the block
example_setting set_up(const markdown_example& example) {
  example_setting setting;
  for (const auto& step : example.steps) {
    const std::string& what = step[0];
    std::size_t arguments = step.size() - 1;
    if (what == "english" && arguments == 0) {
      setting.environment["QX_G"] = "";
    } else if (what == "file" && arguments == 2) {
      testing::write_file(step[1],
                          testing::patterned(std::stoul(step[2]), 0x5eed));
    } else if (what == "qx") {
      testing::run_result got =
          testing::run_binary(without_program(step), setting.environment);
      if (got.exit_code != 0)
        throw std::runtime_error("the step \"qx ...\" ended with " +
                                 std::to_string(got.exit_code) + ":\n" +
                                 got.output);
    } else if (what == "remove" && arguments == 1) {
      if (std::remove(step[1].c_str()) != 0)
        throw std::runtime_error("no file " + step[1] + " to remove");
    } else if (what == "damage" && arguments == 1) {
      std::string bytes = testing::read_file(step[1]);
      if (bytes.empty())
        throw std::runtime_error("no file " + step[1] + " to damage");
      bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
      testing::write_file(step[1], bytes);
    } else if (what == "exit" && arguments == 1) {
      setting.exit_code = std::stoi(step[1]);
    } else {
      throw std::runtime_error("a step that no example has: " + what);
    }
  }
  return setting;
}

TEST(ReadmeExamples, EveryExamplePrintsWhatTheReadmeSays) {
  std::vector<markdown_example> examples =
      testing::marked_examples(readme_text());
  // The quick start's, the recovery parts' and the shell mode's at least.
  EXPECT_GE(examples.size(), 7u);
  testing::fixed_timezone utc("UTC0");
  for (const auto& example : examples) {
    SCOPED_TRACE("README.md, the example of line " +
                 std::to_string(example.line));
    testing::scratch_dir dir;
    example_setting setting;
    try {
      setting = set_up(example);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    for (const auto& command : example.commands) {
      ASSERT_EQ("qx", command.words[0]);
      testing::run_result got = testing::run_binary(
          without_program(command.words), setting.environment);
      EXPECT_EQ(command.output, got.output);
      EXPECT_EQ(setting.exit_code, got.exit_code);
    }
  }
}

}  // namespace
}  // namespace qx
