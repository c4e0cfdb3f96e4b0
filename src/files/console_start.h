#pragma once

#include <string>
#include <vector>

namespace qx {

/// Readies the process and its console for a run and gives the command
/// line as UTF-8, the program name first. On Windows the arguments are
/// read as the wide characters the system keeps (argv is in the ANSI code
/// page, which cannot hold every name) and the console is told to show
/// UTF-8; elsewhere argv is taken as it is, and the signals that would end
/// the run halfway (a closed pipe, a file size limit) are ignored.
std::vector<std::string> start_console(int argc, char** argv);

/// What tells whether the console will vanish with the program.
struct console_facts {
  /// The processes attached to the console: 1 when it was made for this
  /// program alone (started from Explorer, a file dropped on it); 0 where
  /// that cannot be told or there is no console.
  unsigned processes = 0;
  /// Standard input reads from a console, where someone can press a key.
  bool input_is_console = false;
};

console_facts look_at_console();

/// Whether the program waits for a key before it ends: only when its
/// console is its own, so that its last lines (the list of parts missing)
/// stay readable until the window closes; never in shell mode, whose
/// reader is another program, and never when no key can come.
bool waits_for_key(const console_facts& console, bool shell_mode);

/// Waits until a key is pressed on the console.
void wait_for_key();

}  // namespace qx
