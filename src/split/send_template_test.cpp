#include "split/send_template.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "support/memory_file_system.h"
#include "support/step_run.h"

namespace qx {
namespace {

using testing::memory_file_system;

struct read_outcome : testing::step_outcome {
  send_template read;
};

read_outcome read_in_memory(memory_file_system& fs, const std::string& name) {
  send_template read;
  testing::step_outcome step = testing::run_step(
      fs, print_mode{true, false, false},
      [&](run_services& run) { read = read_send_template(run, name); });
  return {std::move(step), std::move(read)};
}

TEST(SendTemplate, LinesEndInLfAndTheTextAtItsLimit) {
  struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"s ibm", "s ibm"},
      {"a\r\nb\rc\nd", "a\nb\nc\nd"},
      {"a\r\n", "a"},                 // one final line end dropped
      {"a\n\n", "a\n"},               // only one
      {"a\r\r", "a\n"},               // lone CRs are line ends too
      {"a\r", "a"},                   // a CR at the very end
      {std::string("a\0b", 3), "a"},  // a NUL ends the text
      {"", ""},
      // The limit falls between CR and LF: the CR ends the last line.
      {std::string(511, 'x') + "\r\n", std::string(511, 'x')},
      {std::string(600, 'y'), std::string(512, 'y')},
  };
  for (const auto& c : cases) {
    memory_file_system fs;
    fs.put("t.txt", c.bytes);
    const read_outcome out = read_in_memory(fs, "t.txt");
    EXPECT_EQ(std::nullopt, out.exit_code) << c.bytes;
    EXPECT_EQ(c.text, out.read.text) << c.bytes;
    EXPECT_EQ(fs.identity("t.txt"), out.read.identity);
    EXPECT_EQ("", out.console);
  }
}

TEST(SendTemplate, AMissingTemplateEndsTheRun) {
  memory_file_system fs;
  const read_outcome out = read_in_memory(fs, "none.txt");
  EXPECT_EQ(1, out.exit_code);
  EXPECT_EQ("[QX]:6 \"none.txt\"\n[QX]:0 1\n\n", out.console);
}

}  // namespace
}  // namespace qx
