#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/progress_line.h"

namespace qx::testing {

/// The terminal a run shows its progress line on, given the clock the run
/// is timed by; nullopt for none.
using terminal_choice =
    std::function<std::optional<progress_terminal>(steady_clock_function)>;

/// Runs a command line in process (args without the program name) in
/// English, in the current directory, on threads threads (more than one for
/// qx_threaded_tests only; taken whatever the work), with the wall clock
/// fixed as run_in_process fixes it, on this machine's file system made
/// slow: every read and write of a file moves the steady clock on by
/// 100 ms, so that a run of a few blocks lasts seconds on it. Its messages
/// go to console; the exit code.
int run_slowly(const std::vector<std::string>& args, std::ostream& console,
               const terminal_choice& terminal, unsigned threads = 1);

}  // namespace qx::testing
