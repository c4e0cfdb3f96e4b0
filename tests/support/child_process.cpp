#include "support/child_process.h"

#if defined(_WIN32)
#include <io.h>

#include "support/win32_child.h"

namespace qx::testing {

pid_t start_qx(const std::string& dir, std::vector<std::string> args,
               int out_fd) {
  args.insert(args.begin(), QX_BINARY);
  void* out =
      out_fd < 0 ? nullptr : reinterpret_cast<void*>(::_get_osfhandle(out_fd));
  return start_win32_process(args, dir, out, std::nullopt);
}

int wait_qx(pid_t pid, double timeout) {
  return wait_win32_process(pid, timeout);
}

}  // namespace qx::testing
#else

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/qx_command.h"

extern char** environ;

namespace qx::testing {

pid_t start_qx(const std::string& dir, std::vector<std::string> args,
               int out_fd) {
  std::vector<std::string> command = qx_command();
  args.insert(args.begin(), command.begin(), command.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out_fd < 0)
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  else
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  int rc =
      ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("posix_spawn " + args[0]);
  return pid;
}

int wait_qx(pid_t pid, double timeout) {
  using clock_type = std::chrono::steady_clock;
  const auto deadline =
      clock_type::now() + std::chrono::duration<double>(timeout);
  // Short naps first: most runs end within a few milliseconds.
  auto nap = std::chrono::microseconds(50);
  int status = 0;
  for (;;) {
    pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid) break;
    if (got < 0) throw std::runtime_error("waitpid");
    if (clock_type::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(nap);
    nap = std::min(nap * 2, std::chrono::microseconds(1000));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace qx::testing
#endif
