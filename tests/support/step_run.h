#pragma once

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "common/messages.h"
#include "common/progress_line.h"
#include "common/reporter.h"
#include "common/run_services.h"
#include "files/file_system.h"

namespace qx::testing {

/// What one step of a run did: the exit code when it ended the run, and
/// every byte it printed.
struct step_outcome {
  std::optional<int> exit_code;
  std::string console;
};

/// Runs step(run) in this process over files, printing in mode, with no
/// progress line, one thread and the clock fixed; the end of the run is
/// caught.
template <typename Step>
step_outcome run_step(file_system& files, print_mode mode, Step&& step) {
  std::ostringstream console;
  reporter report(console);
  report.set_mode(mode);
  progress_line no_progress;
  run_services run{files, report, no_progress,
                   [] { return std::int64_t{952689600}; }, 1};
  step_outcome out;
  try {
    step(run);
  } catch (const run_end& end) {
    out.exit_code = end.exit_code;
  }
  out.console = console.str();
  return out;
}

}  // namespace qx::testing
