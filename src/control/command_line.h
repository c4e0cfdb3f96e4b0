#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/ends.h"
#include "common/range.h"
#include "common/reporter.h"
#include "common/settings.h"

namespace qx {

/// The split parameter when no numeric option gives one: parts of about
/// this many bytes.
inline constexpr std::int32_t default_split_param = 20000;

/// What the command line asks for. Fixed once read: planning and combining
/// keep what they find out in records of their own.
struct command_line {
  qx::settings settings;
  part_selection part_wanted{};
  /// The recovery parts -pr selects, by recovery part number (read as
  /// part_wanted is); every one without -pr.
  part_selection recovery_wanted{};
  std::int32_t split_param = default_split_param;
  /// The end of a command line that cannot be run: too_many_arguments
  /// (more than 14), syntax_error (a word that is neither an option nor an
  /// option's value) or no_arguments.
  std::optional<ending> usage;
};

/// Reads the option words of args (args[0] the program name, args[1] the
/// file, which is never examined) over the built-in defaults: OPT_DOS83
/// alone, new-style parts, CR lines, every part wanted, German unless
/// qx_g_defined. Prints nothing. Values longer than 279 characters are cut
/// to 279; a split parameter beyond 32 signed bits is held at the nearest
/// limit.
command_line read_command_line(const std::vector<std::string>& args,
                               bool qx_g_defined);

/// Shows the usage messages of a usage end (300 or 301, then 302) and ends
/// the run with it.
[[noreturn]] void usage_exit(reporter& report, ending usage);

}  // namespace qx
