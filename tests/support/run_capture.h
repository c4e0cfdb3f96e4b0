#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "files/file_system.h"

namespace qx::testing {

struct run_result {
  int exit_code;
  std::string output;  // every byte the run printed
};

/// Runs a command line in this process (args without the program name) in
/// the current directory, with the clock fixed at now (seconds since epoch);
/// a split may write with up to threads threads (taken whatever the size of
/// its work). More than one thread is for qx_threaded_tests only: in
/// qx_tests it throws std::logic_error, which fails the test.
run_result run_in_process(const std::vector<std::string>& args,
                          bool english = false, std::int64_t now = 952689600,
                          file_system* files = nullptr, unsigned threads = 1);

/// Runs a command line in this process as run_in_process does (one
/// thread), as the start-up runs a file dropped on qx.exe: in a console
/// window of its own, the outputs placed beside the file given.
run_result run_dropped(const std::vector<std::string>& args);

/// Runs build/qx as a child process in the current directory. env holds
/// extra environment variables (QX_G among them) on top of PATH, HOME, TZ.
run_result run_binary(const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env = {});

/// Runs build/qx in the current directory as Explorer runs it for a file
/// dropped on it: in a console of its own that nobody else is in, with
/// nothing to read a key from. Its exit code. Windows only.
int run_binary_in_console(const std::vector<std::string>& args);

/// Runs a batch file of tests/cmd with cmd in the current directory, as a
/// user runs one in a cmd window: copied here, "qx" (and console_probe)
/// found on PATH. In a console of its own when in_console (its output
/// stays on that console, which console_probe reads; the result's output
/// is empty), else its output collected. env as for run_binary. Windows
/// only.
run_result run_batch(const std::string& batch, bool in_console,
                     const std::map<std::string, std::string>& env = {});

/// Runs a command line through /bin/sh in the current directory.
run_result run_shell(const std::string& command,
                     const std::map<std::string, std::string>& env = {});

}  // namespace qx::testing
