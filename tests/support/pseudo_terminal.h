#pragma once

#if !defined(_WIN32)

#include <functional>
#include <string>

namespace qx::testing {

/// What a child on a pseudo-terminal did: its exit status (128 plus the
/// signal that ended it), and every byte it wrote on the terminal.
struct terminal_child {
  int exit_code = -1;
  std::string terminal;
};

/// Where run_with_terminal sends a standard stream: the pseudo-terminal.
inline constexpr int on_the_terminal = -1;

/// Runs body in a child process (fork, so only in a test program that has
/// started no thread) whose standard output goes to out_fd and standard
/// error to err_fd, either of them the pseudo-terminal when on_the_terminal;
/// the child ends with body's result. The terminal is raw (what is written
/// is what it gets, no line ends turned into CR LF) and is read while the
/// child runs, so that it never waits for room. A child that runs longer
/// than timeout seconds is killed.
terminal_child run_with_terminal(const std::function<int()>& body, int out_fd,
                                 int err_fd, double timeout = 60);

/// What the terminal shows after bytes: the lines of its screen, a carriage
/// return going back to the start of the line, a line feed to the next
/// line, every other byte written over what stands there. Blanks at the
/// ends of lines are taken off, and empty lines at the end.
std::string screen_of(const std::string& bytes);

}  // namespace qx::testing

#endif
