#pragma once

#include <ostream>
#include <string>

#include "common/settings.h"

namespace qx {

/// The three buffers through which callers hand the variable parts of a
/// message to show_message. A message prints only the buffers its
/// catalogue row names; they keep their contents until the next write.
struct message_buffers {
  std::string msg_arg1;
  std::string msg_arg2;
  std::string msg_arg3;
};

/// How messages are printed: the shell line, nothing, or the text in one of
/// the two languages.
struct print_mode {
  bool shell = false;
  bool quiet = false;
  bool german = true;
};

/// The print mode the settings choose: shell mode (-sh) before quiet (-q).
print_mode print_mode_of(const settings& s);

/// Prints message n to out in the mode: the shell line in shell mode,
/// nothing when quiet, else the German or English text. Never fails and
/// changes nothing.
void show_message(std::ostream& out, print_mode mode,
                  const message_buffers& args, int n);

}  // namespace qx
