#pragma once

#include <ostream>
#include <string>

#include "control/settings.h"

namespace qx {

/// The three buffers through which callers hand the variable parts of a
/// message to show_message. A message prints only the buffers its
/// catalogue row names; they keep their contents until the next write.
struct message_buffers {
  std::string msg_arg1;
  std::string msg_arg2;
  std::string msg_arg3;
};

/// Prints message n to out in the mode the settings choose at this moment:
/// the shell line when OPT_SHELL is set, nothing when quiet, else the German
/// or English text. Never fails and changes nothing.
void show_message(std::ostream& out, const settings& s,
                  const message_buffers& args, int n);

}  // namespace qx
