#pragma once

#include <ostream>
#include <string>

#include "common/catalogue.h"
#include "common/ends.h"
#include "common/messages.h"
#include "common/progress_line.h"

namespace qx {

/// Thrown by reporter::end to unwind to the entry point, which returns the
/// code.
struct run_end {
  int exit_code;
};

/// The console of a run as every layer sees it: the numbered messages with
/// the buffers they take their texts from, and the named ends. A progress
/// line given is taken off the terminal before each message.
class reporter {
 public:
  explicit reporter(std::ostream& console, progress_line* line = nullptr)
      : console_(console), line_(line) {}

  message_buffers messages;

  /// The mode the messages are printed in; fixed once the command line is
  /// read.
  void set_mode(print_mode mode) { mode_ = mode; }

  void show(note n) const { show(static_cast<int>(n)); }

  /// Shows the end's own message, then message 0 with the exit code, and
  /// gives the code, for the entry point's own ends.
  int close(ending e);

  /// Ends the run: close, then unwinding to the entry point.
  [[noreturn]] void end(ending e);
  /// Ends the run after putting arg into msg_arg1 for the end's message.
  [[noreturn]] void end(ending e, const std::string& arg);

 private:
  void show(int n) const;

  std::ostream& console_;
  progress_line* line_;
  print_mode mode_;
};

}  // namespace qx
