/*
 * Runs the program under test as a child process and collects how it ended. On Windows the work is
 * passed on to the win32 helpers; elsewhere start_qx uses posix_spawn, and on Linux a second
 * starter forks by hand so that it can install a seccomp filter before the exec. The pid that a
 * starter returns belongs to the caller, who hands it to wait_qx once: that call reaps the child,
 * and the pid means nothing afterwards.
 */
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
#include <unistd.h>

#if defined(__linux__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cstddef>
#include <cstdint>
#endif

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

#include "support/qx_command.h"

// POSIX leaves it to the program to declare this.
extern char** environ;

namespace qx::testing {

namespace {

// The words that start build/qx with args, and the argv that points into
// them.
struct qx_argv {
  // argv points into these strings, so words must not change once argv is built, and a copy's argv
  // would still point into the original.
  std::vector<std::string> words;
  std::vector<char*> argv;
  explicit qx_argv(std::vector<std::string> args) : words(qx_command()) {
    words.insert(words.end(), args.begin(), args.end());
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
  }
};

}  // namespace

pid_t start_qx(const std::string& dir, std::vector<std::string> args,
               int out_fd) {
  qx_argv command(std::move(args));
  char* const* argv = command.argv.data();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out_fd < 0)
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  else
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  // File actions run in the child in the order they were added, before the exec, so a relative
  // program path would be looked up from dir.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number, and pid is not to be used after a failure.
  if (rc != 0) throw std::runtime_error("posix_spawn " + command.words[0]);
  return pid;
}

#if defined(__linux__)
namespace {

#if defined(__x86_64__)
constexpr std::uint32_t this_arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t this_arch = AUDIT_ARCH_AARCH64;
#elif defined(__arm__)
constexpr std::uint32_t this_arch = AUDIT_ARCH_ARM;
#else
constexpr std::uint32_t this_arch = 0;  // no filter: the child says so
#endif

// openat with O_TMPFILE's own bit fails with EOPNOTSUPP; all else passes.
bool refuse_unnamed_files() {
  // O_TMPFILE contains O_DIRECTORY's bit. Testing the whole value with JSET would also refuse
  // ordinary opens of directories.
  constexpr std::uint32_t tmpfile_bit = O_TMPFILE & ~O_DIRECTORY;
  // Jump distances count from the next instruction. The three mismatch jumps, 5 from entry 1, 3
  // from entry 3 and 1 from entry 5, all land on entry 7, ALLOW; adding an instruction means
  // adjusting them. args[2] holds openat's flags.
  struct sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, this_arch, 0, 5),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
               offsetof(struct seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, tmpfile_bit, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog filter = {
      static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
  // Without the no-new-privileges flag the kernel refuses a filter from an unprivileged process.
  // Flag and filter both outlast the exec.
  return this_arch != 0 && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

}  // namespace

pid_t start_qx_without_unnamed_files(const std::string& dir,
                                     std::vector<std::string> args) {
  // Built before the fork because it allocates: in the child, another thread's copy of the heap
  // lock could stay held for good.
  qx_argv command(std::move(args));
  // Between fork and exec only calls that a child of threads may make.
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    int out = ::open("/dev/null", O_WRONLY);
    if (out < 0 || ::dup2(out, 1) < 0 || ::chdir(dir.c_str()) != 0)
      ::_exit(127);
    if (!refuse_unnamed_files()) ::_exit(no_filter_status);
    ::execv(command.argv[0], command.argv.data());
    ::_exit(127);
  }
  return pid;
}
#endif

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
    // The killed child is waited for once more, so that no zombie stays behind.
    if (clock_type::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(nap);
    // The naps run 50, 100, 200, 400, 800 and then 1000 microseconds.
    nap = std::min(nap * 2, std::chrono::microseconds(1000));
  }
  // A child ended by SIGKILL, signal 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace qx::testing
#endif
