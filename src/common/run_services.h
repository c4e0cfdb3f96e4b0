#pragma once

#include <cstdint>
#include <functional>

#include "common/progress_line.h"
#include "common/reporter.h"
#include "files/file_system.h"

namespace qx {

/// Seconds since the epoch, now. Injected so tests can fix the clock.
using clock_function = std::function<std::int64_t()>;

/// What splitting and combining work with besides the settings: the file
/// services, the console and the progress line, the clock, and how many
/// threads a split may write its parts with and a combine remove its parts
/// with (files must then take calls from several threads at once).
struct run_services {
  file_system& files;
  reporter& report;
  /// Counts the bytes of each stage's work, one call for each block.
  progress_line& progress;
  clock_function clock;
  unsigned threads = 1;
  /// Whether a split takes fewer threads for small work; tests that
  /// exercise the threads on small files turn it off.
  bool threads_by_work = true;
};

}  // namespace qx
