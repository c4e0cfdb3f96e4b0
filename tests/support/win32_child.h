#pragma once

#if defined(_WIN32)

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qx::testing {

/// Starts words[0] with the rest as its arguments (UTF-8, quoted as the C
/// runtime and CommandLineToArgvW split them again) in dir ("" for this
/// one). Its standard output goes to output (a HANDLE), or to NUL when
/// that is null; env, when given, is its whole environment. The process
/// HANDLE; throws when it cannot be started.
void* start_win32_process(const std::vector<std::string>& words,
                          const std::string& dir, void* output,
                          const std::optional<std::vector<std::string>>& env);

/// Waits up to timeout seconds (negative: for ever) for a process that
/// start_win32_process started and closes its handle: its exit code, or -1
/// when it had to be ended after the timeout.
int wait_win32_process(void* process, double timeout);

/// Runs words as start_win32_process does, its output collected.
struct win32_run {
  int exit_code;
  std::string output;
};
win32_run run_win32_process(const std::vector<std::string>& words,
                            const std::vector<std::string>& env);

}  // namespace qx::testing

#endif
