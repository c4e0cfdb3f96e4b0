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

/// words as one command line, each quoted as start_win32_process quotes it.
std::string command_line_of(const std::vector<std::string>& words);

/// Runs a command line as it is typed (UTF-8, nothing quoted for it: "cmd
/// /c x.bat"), its output collected.
win32_run run_win32_line(const std::string& line,
                         const std::vector<std::string>& env);

/// Runs a command line as it is typed in a console of its own without a
/// window (CREATE_NO_WINDOW): what a cmd window is to the programs run in
/// it, and the window Explorer opens for a file dropped on a program. Its
/// input is NUL, so that nothing waits for a key; its output and errors,
/// given as none, are the console's (as wine gives them; Windows would
/// leave them closed). Its exit code, or -1 when it had to be ended after
/// timeout seconds.
int run_win32_in_console(const std::string& line,
                         const std::vector<std::string>& env, double timeout);

/// The folder this test program was started from, in Windows' form
/// ("Z:\...\build-windows"): where qx.exe, console_probe.exe and the batch
/// files (cmd\) are.
std::string test_program_folder();

}  // namespace qx::testing

#endif
