#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "control/run_services.h"
#include "files/file_system.h"

namespace qx {

/// Runs one whole command line: args holds the program name and the
/// arguments as main() gets them; qx_g_defined tells whether the environment
/// defines QX_G. Everything the run prints goes to console; the result is
/// the exit code. "--help" or "--version" as the only argument prints the
/// banner and the usage text, or the banner alone, and ends with code 0.
/// A split writes its parts with up to threads threads, fewer for small
/// work unless threads_by_work is false; files must then take calls from
/// several threads at once.
int run_qx(const std::vector<std::string>& args, bool qx_g_defined,
           file_system& files, std::ostream& console, clock_function clock,
           unsigned threads = 1, bool threads_by_work = true);

/// The threads worth giving a split on this machine: one a core the process
/// may run on and has the CPU time for (its affinity, its cgroup's quota),
/// up to the number beyond which the page cache, not the processor, sets
/// the pace.
unsigned split_threads_here(file_system& files);

/// The real clock: seconds since the epoch.
std::int64_t system_clock_now();

}  // namespace qx
