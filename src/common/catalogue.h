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

/// The messages a run shows on its way, by name, each its number in the
/// catalogue. A run's last message comes with its end (ends.h).
enum class note : int {
  splitting = 11,                 // the source's name
  line_break = 12,                //
  split_into = 13,                // the count in hex and decimal, the size
  only_selected_parts = 14,       //
  upload_file_created = 16,       // its name follows in 17 or 18
  upload_file_name = 17,          // the -u name
  upload_file_base = 18,          // the base that ".upl" follows
  done = 19,                      //
  send_binary = 20,               // the #BIN# headers are already there
  parts_rebuilt = 23,             // how many, from recovery parts
  parts_or_recovery_needed = 24,  // how many, which, the sender's command
  recovery_parts_created = 27,    // how many, of how many bytes
  damaged_erased = 28,            // a file's name, for each of these notes
  damaged_kept = 29,
  of_another_file_kept = 30,
  unreadable_kept = 31,
  used_as = 32,  // and the name it was used under
  no_part_kept = 33,
  directory_unlisted = 34,  // the folder's name
  parts_needed = 35,        // how many
  recombining = 107,        // the first part's name
  recombined = 109,         // the file's name and length
  parts_to_fetch = 110,     // the file's name; the list of parts follows
  listed_part = 111,        // one entry of that list
  cannot_erase = 113,       // a file's name
  timestamp_unreadable = 200,
  timestamp_not_set = 201,
  too_many_arguments = 300,
  syntax_error = 301,
  banner_title = 400,
  banner_names = 402,
  banner_date = 404,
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
