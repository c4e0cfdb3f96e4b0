// Real processes on a pseudo-terminal: the progress line shows on standard
// error only when it is a terminal, standard output keeps its bytes, and a
// terminal that shows both stays readable. The runs are made slow in the
// child by a disk that moves its steady clock on (support/slow_run.h); the
// program itself shows that a short run leaves the terminal untouched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/posix_on_windows.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>

#include <iostream>

#include "control/run.h"
#include "support/patterned.h"
#include "support/progress_capture.h"
#include "support/pseudo_terminal.h"
#include "support/qx_command.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"
#include "support/slow_run.h"
#endif

namespace qx::testing {
namespace {

using names = std::vector<std::string>;

#if defined(_WIN32)
TEST(ProgressTerminal, NeedsAPseudoTerminal) {
  QX_SKIP_ON_WINDOWS("a pseudo-terminal and fork");
}
#else

// The slow run in a child, its progress line where this process would
// show it, on standard error when that is a terminal.
int run_slowly_here(const names& args) {
  return run_slowly(args, std::cout, [](steady_clock_function clock) {
    return progress_terminal_here(std::cerr, std::move(clock));
  });
}

// A file for a child's standard stream, read back by name.
struct output_file {
  std::string name;
  int fd;
  explicit output_file(std::string n)
      : name(std::move(n)),
        fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)) {}
  ~output_file() { ::close(fd); }
};

void write_source() {
  write_file("big.dat", patterned(3 << 20, 7));
}

// What the run prints without a terminal, in a scratch folder of its own
// with the source.
std::string plain_output(const names& args) {
  scratch_dir dir;
  write_source();
  return run_in_process(args, true).output;
}

TEST(ProgressTerminal, ShowsOnStandardErrorOnlyWhenItIsATerminal) {
  const names split{"big.dat", "-5", "-p", "2"};
  const std::string plain = plain_output(split);
  // Standard output to a file, standard error to the terminal.
  {
    scratch_dir dir;
    write_source();
    const output_file out("out.txt");
    const terminal_child child = run_with_terminal(
        [&] { return run_slowly_here(split); }, out.fd, on_the_terminal);
    EXPECT_EQ(0, child.exit_code);
    EXPECT_EQ(plain, read_file(out.name));
    const progress_capture capture = take_apart(child.terminal);
    EXPECT_TRUE(capture.well_formed) << child.terminal;
    EXPECT_EQ((names{"Splitting", "Recovery parts"}), capture.stages);
  }
  // Standard error to a file or to nothing: not a byte, wherever standard
  // output goes.
  for (bool output_on_terminal : {false, true}) {
    scratch_dir dir;
    write_source();
    const output_file err("err.txt");
    const output_file out("out.txt");
    const terminal_child child = run_with_terminal(
        [&] { return run_slowly_here(split); },
        output_on_terminal ? on_the_terminal : out.fd, err.fd);
    EXPECT_EQ(0, child.exit_code);
    EXPECT_EQ("", read_file(err.name));
    EXPECT_EQ(plain, output_on_terminal ? child.terminal : read_file(out.name));
  }
}

// Both streams on one terminal: the line is cleared before every message,
// and where a message leaves its line open ("Creating only specified
// parts." before the parts of a range) the line keeps off it, so that what
// stays on the screen is the messages, their lines as they are printed.
TEST(ProgressTerminal, ATerminalShowingBothStaysReadable) {
  const names split{"big.dat", "-5", "-r", "1-4"};
  const std::string plain = plain_output(split);
  scratch_dir dir;
  write_source();
  const terminal_child child = run_with_terminal(
      [&] { return run_slowly_here(split); }, on_the_terminal, on_the_terminal);
  EXPECT_EQ(0, child.exit_code);
  EXPECT_NE(std::string::npos, child.terminal.find("\rSplitting: "))
      << child.terminal;
  // The line took a line of its own once, behind the open message; what
  // the screen keeps is the messages and that line, cleared.
  const std::string open = "Creating only specified parts.";
  std::string expected = screen_of(plain);
  expected.insert(expected.find(open) + open.size(), "\n");
  EXPECT_EQ(expected, screen_of(child.terminal));
}

// The program itself on a terminal: a run over within its first second
// writes nothing there, and standard output keeps its bytes.
TEST(ProgressTerminal, AShortRunOfTheProgramLeavesTheTerminalAlone) {
  const names split{"big.dat", "-200000"};
  const std::string plain = plain_output(split);
  scratch_dir dir;
  write_source();
  const output_file out("out.txt");
  std::vector<std::string> words = qx_command();
  words.insert(words.end(), split.begin(), split.end());
  const terminal_child child = run_with_terminal(
      [&] {
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        char qx_g[] = "QX_G=";
        char* env[] = {qx_g, nullptr};
        ::execve(argv[0], argv.data(), env);
        return 127;
      },
      out.fd, on_the_terminal);
  EXPECT_EQ(0, child.exit_code);
  EXPECT_EQ("", child.terminal);
  EXPECT_EQ(plain, read_file(out.name));
}

#endif

}  // namespace
}  // namespace qx::testing
