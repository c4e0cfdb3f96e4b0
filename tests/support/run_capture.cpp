#include "support/run_capture.h"

#if defined(_WIN32)
#include "support/win32_child.h"
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "control/run.h"
#include "files/native_file_system.h"
#include "support/qx_command.h"

#if !defined(_WIN32)
extern char** environ;
#endif

// 1 in qx_threaded_tests, the test program of the tests that start threads
// (its tests carry the CTest label threads and run under ThreadSanitizer),
// 0 in qx_tests.
#if !defined(QX_THREADED_TESTS)
#error "QX_THREADED_TESTS must tell which test program this is"
#endif

namespace qx::testing {

namespace {

run_result run_here(const std::vector<std::string>& args, bool english,
                    std::int64_t now, file_system* files, unsigned threads,
                    bool dropped) {
  native_file_system real;
  std::vector<std::string> argv{"qx"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::ostringstream console;
  run_start start{[dropped](bool) { return dropped; }};
  int code = run_qx(
      argv, english, files ? *files : real, console, [now] { return now; },
      threads, threads == 1, nullptr, &start);
  return {code, console.str()};
}

}  // namespace

run_result run_in_process(const std::vector<std::string>& args, bool english,
                          std::int64_t now, file_system* files,
                          unsigned threads) {
  if (threads > 1 && !QX_THREADED_TESTS)
    throw std::logic_error(
        "run_in_process with " + std::to_string(threads) +
        " threads in qx_tests: a test that splits on several threads belongs "
        "in a source named *_threads_test.cpp, which builds into "
        "qx_threaded_tests and runs under ThreadSanitizer");
  return run_here(args, english, now, files, threads, false);
}

run_result run_dropped(const std::vector<std::string>& args) {
  return run_here(args, false, 952689600, nullptr, 1, true);
}

namespace {

#if defined(_WIN32)
// What a Windows program needs of the environment besides: its system
// folder, the folder for temporary files; under wine the prefix, without
// which the child would be started in the user's own ~/.wine. PATH comes
// first when given.
std::vector<std::string> child_environment(
    const std::map<std::string, std::string>& env,
    const std::string& path_first = "") {
  std::vector<std::string> vars;
  for (const char* keep :
       {"PATH", "PATHEXT", "COMSPEC", "HOME", "TZ", "SystemRoot", "SystemDrive",
        "TEMP", "TMP", "WINEPREFIX", "WINEDEBUG"}) {
    const char* v = std::getenv(keep);
    std::string value = v ? v : "";
    if (std::string(keep) == "PATH" && !path_first.empty())
      value = path_first + (value.empty() ? "" : ";" + value);
    if (!value.empty()) vars.push_back(std::string(keep) + "=" + value);
  }
  for (const auto& [k, v] : env) vars.push_back(k + "=" + v);
  return vars;
}

run_result spawn(std::vector<std::string> words,
                 const std::map<std::string, std::string>& env) {
  win32_run r = run_win32_process(words, child_environment(env));
  return {r.exit_code, r.output};
}
#else
run_result spawn(std::vector<std::string> words,
                 const std::map<std::string, std::string>& env) {
  std::vector<std::string> vars;
  for (const char* keep : {"PATH", "HOME", "TZ"})
    if (const char* v = std::getenv(keep))
      vars.push_back(std::string(keep) + "=" + v);
  for (const auto& [k, v] : env) vars.push_back(k + "=" + v);

  std::vector<char*> argv, envp;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);

  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  pid_t pid;
  int rc =
      ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (rc != 0) throw std::runtime_error("posix_spawn");
  std::string output;
  char buf[65536];
  for (;;) {
    ssize_t got = ::read(pipe_fds[0], buf, sizeof buf);
    if (got <= 0) break;
    output.append(buf, static_cast<std::size_t>(got));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return {code, output};
}
#endif

}  // namespace

run_result run_binary(const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env) {
  std::vector<std::string> words = qx_command();
  words.insert(words.end(), args.begin(), args.end());
  return spawn(words, env);
}

int run_binary_in_console(const std::vector<std::string>& args) {
#if defined(_WIN32)
  std::vector<std::string> words = qx_command();
  words.insert(words.end(), args.begin(), args.end());
  return run_win32_in_console(command_line_of(words), child_environment({}),
                              120);
#else
  static_cast<void>(args);
  return 127;
#endif
}

run_result run_batch(const std::string& batch, bool in_console,
                     const std::map<std::string, std::string>& env) {
#if defined(_WIN32)
  const std::string folder = test_program_folder();
  std::ifstream in(folder + "\\cmd\\" + batch, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) throw std::runtime_error("no batch file " + batch);
  std::ofstream(batch, std::ios::binary) << text.str();
  const std::string line = "cmd /c " + batch;
  const std::vector<std::string> vars = child_environment(env, folder);
  if (in_console) return {run_win32_in_console(line, vars, 120), ""};
  win32_run r = run_win32_line(line, vars);
  return {r.exit_code, r.output};
#else
  static_cast<void>(in_console);
  static_cast<void>(env);
  return {127, "no cmd to run: " + batch + "\n"};
#endif
}

run_result run_shell(const std::string& command,
                     const std::map<std::string, std::string>& env) {
#if defined(_WIN32)
  // Windows has no /bin/sh; the callers skip their test there.
  static_cast<void>(env);
  return {127, "no /bin/sh to run: " + command + "\n"};
#else
  return spawn({"/bin/sh", "-c", command}, env);
#endif
}

}  // namespace qx::testing
