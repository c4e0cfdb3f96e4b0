#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "control/run_state.h"

namespace qx {

/// The split parameter when no numeric option gives one: parts of about
/// this many bytes.
inline constexpr std::int32_t default_split_param = 20000;

/// What reading the command line leaves for the entry point besides the
/// settings and the part selection.
struct command_line {
  std::int32_t split_param = default_split_param;
  /// 0 to go on; else the code for usage_exit: 9 more than 14 arguments,
  /// 10 a word that is neither an option nor an option's value, 11 none.
  int usage_code = 0;
};

/// Reads the option words of args (args[0] the program name, args[1] the
/// file, which is never examined) into run.settings and run.part_wanted.
/// Prints nothing. Values longer than 279 characters are cut to 279; a
/// split parameter beyond 32 signed bits is held at the nearest limit.
command_line read_command_line(run_state& run,
                               const std::vector<std::string>& args);

/// Shows the usage message for code (9, 10 or 11) and ends the run with
/// that exit code.
[[noreturn]] void usage_exit(run_state& run, int code);

}  // namespace qx
