#pragma once

#include <cstddef>
#include <string_view>

namespace qx {

/// One numbered message in both languages and its shell-mode line.
struct catalogue_entry {
  int number;
  std::string_view german;
  std::string_view english;
  /// The texts take msg_arg1 .. msg_arg<text_args> for their "%s", in order.
  std::size_t text_args;
  /// What follows the "[QX]:%d " prefix in shell mode.
  std::string_view shell;
  /// The buffers the shell line takes, as digits ("13": msg_arg1, msg_arg3).
  std::string_view shell_args;
};

/// The entry of message n, or nullptr when the catalogue has none.
const catalogue_entry* find_message(int n);

/// The shell line of numbers without an entry of their own in the shell
/// table: an empty line.
inline constexpr std::string_view default_shell_line = "\n";

/// Printed in both languages for a number outside the catalogue.
inline constexpr std::string_view unknown_message_text =
    "\n\n\aUnkown message number %d\n\n";

/// The number message 302 shows for the default part size.
inline constexpr long usage_default_size = 30000;

}  // namespace qx
