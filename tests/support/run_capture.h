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

/// Runs build/qx as a child process in the current directory. env holds
/// extra environment variables (QX_G among them) on top of PATH, HOME, TZ.
run_result run_binary(const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env = {});

/// Runs a command line through /bin/sh in the current directory.
run_result run_shell(const std::string& command,
                     const std::map<std::string, std::string>& env = {});

}  // namespace qx::testing
