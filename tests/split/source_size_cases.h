// A source that holds more or fewer bytes than its size said when the split
// began (a file of /proc, one that grows or is cut short while it is read):
// the split ends with message 5 and exit code 1, and nothing it wrote stays,
// the parts already moved into place included. For the test sources of
// both test programs: source_size_test.cpp with one thread,
// source_size_threads_test.cpp with several.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/console_text.h"
#include "support/memory_file_system.h"
#include "support/patterned.h"
#include "support/run_capture.h"

namespace qx::testing {
namespace {

struct source_size_case {
  const char* what;
  std::size_t held;   // the bytes the source yields
  std::int64_t size;  // what its size says
  std::vector<std::string> options;
  std::string planned;  // the shell lines between the banner and message 5
};

// Splits src.dat beside a file of its own in memory, in shell mode, with
// threads threads: only the two files stay, as they were.
void expect_nothing_left(const source_size_case& c, unsigned threads) {
  memory_file_system fs;
  const std::string source = patterned(c.held, 5);
  fs.put("src.dat", source)->stated_size = c.size;
  fs.put("other.txt", "a file beside it");
  std::vector<std::string> args{"src.dat", "-sh"};
  args.insert(args.end(), c.options.begin(), c.options.end());

  run_result r = run_in_process(args, false, 952689600, &fs, threads);

  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ(banner_shell + c.planned + "[QX]:5 \"src.dat\"\n[QX]:0 1\n\n",
            r.output);
  std::set<std::string> left;
  for (const auto& [name, content] : fs.files) left.insert(name);
  EXPECT_EQ((std::set<std::string>{"other.txt", "src.dat"}), left);
  EXPECT_EQ(source, fs.contents("src.dat"));
  EXPECT_EQ("a file beside it", fs.contents("other.txt"));
}

// The shell lines of a plan of three parts of 10000 bytes.
const std::string three_parts = "[QX]:11 \"src.dat\"\n[QX]:13 03 10000\n";

}  // namespace
}  // namespace qx::testing
