#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/messages.h"
#include "common/progress_line.h"
#include "common/run_services.h"
#include "files/file_system.h"

namespace qx {

/// What the start-up and a run tell each other, so that the command line
/// is read once.
struct run_start {
  /// Whether the outputs go beside the file given, for the run's shell
  /// mode: where the start-up found the program in a console window of its
  /// own (a file dropped on qx.exe), the working directory is nobody's
  /// choice; a combine then rebuilds the file beside its parts, as -t asks,
  /// and a split writes its parts beside its source.
  std::function<bool(bool shell_mode)> outputs_beside_file;
  /// Set by the run once it has read its command line: the mode its
  /// messages take, which the start-up's last words follow too.
  print_mode mode{};
};

/// Runs one whole command line: args holds the program name and the
/// arguments as main() gets them; qx_g_defined tells whether the environment
/// defines QX_G. Everything the run prints goes to console; the result is
/// the exit code. "--help" or "--version" as the only argument prints the
/// banner and the usage text, or the banner alone, and ends with code 0.
/// A split writes its parts with up to threads threads, fewer for small
/// work unless threads_by_work is false; files must then take calls from
/// several threads at once. With a terminal, and neither -q nor -sh, a run
/// that lasts longer than a second shows its progress line there. With
/// start, the run asks it where its outputs go and tells it the mode its
/// messages took.
int run_qx(const std::vector<std::string>& args, bool qx_g_defined,
           file_system& files, std::ostream& console, clock_function clock,
           unsigned threads = 1, bool threads_by_work = true,
           const progress_terminal* terminal = nullptr,
           run_start* start = nullptr);

/// Where this process can show a progress line: error, when standard error
/// is a terminal (a console on Windows), timed by clock.
std::optional<progress_terminal> progress_terminal_here(
    std::ostream& error, steady_clock_function clock);

/// The threads worth giving a split on this machine: one a core the process
/// may run on and has the CPU time for (its affinity, its cgroup's quota),
/// up to the number beyond which the page cache, not the processor, sets
/// the pace.
unsigned split_threads_here(file_system& files);

/// The real clock: seconds since the epoch.
std::int64_t system_clock_now();

/// The real steady clock: milliseconds since some moment.
std::int64_t steady_clock_now();

}  // namespace qx
