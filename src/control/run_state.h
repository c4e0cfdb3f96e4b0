#pragma once

#include <cstdint>
#include <functional>
#include <ostream>

#include "control/messages.h"
#include "control/range.h"
#include "control/settings.h"
#include "files/file_system.h"

namespace qx {

/// Thrown by end_run to unwind to the entry point, which returns the code.
struct run_end {
  int exit_code;
};

/// Seconds since the epoch, now. Injected so tests can fix the clock.
using clock_function = std::function<std::int64_t()>;

/// Everything one run of the program works with.
struct run_state {
  run_state(file_system& files, std::ostream& console, clock_function clock)
      : files(files), console(console), clock(std::move(clock)) {}

  qx::settings settings;
  message_buffers messages;
  part_selection part_wanted{};
  file_system& files;
  std::ostream& console;
  clock_function clock;
  /// How many threads a split may write its parts with.
  unsigned threads = 1;

  void show_message(int n) { qx::show_message(console, settings, messages, n); }

  /// Ends the run: message 0 with the code as text, then unwinds to the
  /// entry point with that exit code.
  [[noreturn]] void end_run(int code) {
    messages.msg_arg1 = std::to_string(code) + "\n";
    show_message(0);
    throw run_end{code};
  }

  /// Shows message n with msg_arg1 = arg, then ends the run with code.
  [[noreturn]] void fail(int n, const std::string& arg, int code) {
    messages.msg_arg1 = arg;
    show_message(n);
    end_run(code);
  }
};

}  // namespace qx
