#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qx {

/// Readies the process for a run and gives the command line as UTF-8, the
/// program name first. On Windows the words are read from the line the
/// system keeps, in wide characters (argv is in the ANSI code page, which
/// cannot hold every name), by command_line_words, which keeps the trailing
/// backslash of a folder in quotes; the console itself is left as it is.
/// Elsewhere argv is taken as it is, and the signals that would end the run
/// halfway (a closed pipe, a file size limit) are ignored.
std::vector<std::string> start_console(int argc, char** argv);

/// Where the run's output goes. On Windows, when standard output is a
/// console, a stream that hands the text to the console in wide characters
/// (wide_console_buffer), which shows every name right whatever the
/// console's code page, and leaves that code page to the programs run in
/// the window later; otherwise standard output, whose bytes (in a file or
/// a pipe) are the same UTF-8 on every system.
std::ostream& console_stream();

/// What tells whether the console will vanish with the program.
struct console_facts {
  /// The processes attached to the console: 1 when it was made for this
  /// program alone (started from Explorer, a file dropped on it); 0 where
  /// that cannot be told or there is no console.
  unsigned processes = 0;
  /// Standard input reads from a console, where someone can press a key.
  bool input_is_console = false;
  /// Standard output writes to a console, where someone reads it.
  bool output_is_console = false;
};

console_facts look_at_console();

/// Whether the program waits for a key before it ends: only when its
/// console is its own, so that its last lines (the list of parts missing)
/// stay readable until the window closes; never in shell mode, whose
/// reader is another program, and never when no key can come.
bool waits_for_key(const console_facts& console, bool shell_mode);

/// Whether the program runs in a console window of its own that shows its
/// output, as Explorer starts it for a file dropped on it or opened with it:
/// there the working directory is nobody's choice, and the outputs go
/// beside the file given. Never in shell mode, whose reader is another
/// program.
bool window_of_its_own(const console_facts& console, bool shell_mode);

/// Waits until a key is pressed on the console.
void wait_for_key();

}  // namespace qx
