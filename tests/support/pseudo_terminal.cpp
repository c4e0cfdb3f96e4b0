/*
 * Runs a function in a forked child whose output may lead to a pseudo-terminal, and works out what
 * a screen would show of given bytes. The parent sets the terminal up before the fork, then
 * alternates between draining the leader side and asking whether the child has ended. One more
 * drain and the wait status complete the result. Turning bytes into screen lines is a separate
 * step that touches no terminal.
 */
#include "support/pseudo_terminal.h"

#if !defined(_WIN32)

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace qx::testing {
namespace {

// Reads what is waiting on the leader side; false once the follower side
// is closed everywhere (EIO on Linux) or at an end of file.
bool read_waiting(int leader, std::string& to) {
  char buf[4096];
  for (;;) {
    const ssize_t got = ::read(leader, buf, sizeof buf);
    if (got > 0) {
      to.append(buf, static_cast<std::size_t>(got));
      continue;
    }
    // EAGAIN means that nothing waits just now; the leader must be non-blocking, or the loop would
    // hang in read once it is drained.
    return got < 0 && errno == EAGAIN;
  }
}

}  // namespace

terminal_child run_with_terminal(const std::function<int()>& body, int out_fd,
                                 int err_fd, double timeout) {
  const int leader = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (leader < 0 || ::grantpt(leader) != 0 || ::unlockpt(leader) != 0)
    throw std::runtime_error("posix_openpt");
  const char* name = ::ptsname(leader);
  const int follower = name ? ::open(name, O_RDWR | O_NOCTTY) : -1;
  termios raw{};
  if (follower < 0 || ::tcgetattr(follower, &raw) != 0)
    throw std::runtime_error("the pseudo-terminal's follower side");
  ::cfmakeraw(&raw);
  ::tcsetattr(follower, TCSANOW, &raw);
  ::fcntl(leader, F_SETFL, ::fcntl(leader, F_GETFL) | O_NONBLOCK);

  // What the child would print from this process's buffers goes first.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // Standard output is replaced first, so an err_fd of 1 means the new standard output.
    if (::dup2(out_fd == on_the_terminal ? follower : out_fd, 1) < 0 ||
        ::dup2(err_fd == on_the_terminal ? follower : err_fd, 2) < 0)
      ::_exit(127);
    ::close(leader);
    ::close(follower);
    const int code = body();
    // _exit flushes no stream, so what body left in the buffers is pushed out here.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(code);
  }
  ::close(follower);

  terminal_child result;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
  int status = 0;
  bool ended = false;
  while (!ended) {
    pollfd waiting{leader, POLLIN, 0};
    ::poll(&waiting, 1, 20);
    read_waiting(leader, result.terminal);
    const pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid) ended = true;
    if (!ended && std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ended = true;
    }
  }
  // Picks up what the child wrote between the last read and its end.
  read_waiting(leader, result.terminal);
  ::close(leader);
  // A child killed at the timeout ends by SIGKILL, signal 9, and gives 137.
  result.exit_code =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string screen_of(const std::string& bytes) {
  std::vector<std::string> lines(1);
  std::size_t column = 0;
  for (char c : bytes) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else {
      // After abc, a carriage return and X, the line reads Xbc: only the columns written again
      // change.
      std::string& line = lines.back();
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column++] = c;
    }
  }
  std::string screen;
  for (std::string& line : lines) {
    // On a line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, which erases
    // it all.
    line.erase(line.find_last_not_of(' ') + 1);
    screen += line + '\n';
  }
  while (screen.size() >= 2 && screen.ends_with("\n\n")) screen.pop_back();
  return screen;
}

}  // namespace qx::testing

#endif
