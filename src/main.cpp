/*
 * Puts the program together: console, files, clock and progress terminal are set up, run_qx does
 * the work, and its result becomes the exit code. The start record is handed to run_qx and its
 * mode is read afterwards, to decide whether the window waits for a key and in which language it
 * says so.
 */
#include <cstdlib>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "control/run.h"
#include "files/console_start.h"
#include "files/native_file_system.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = qx::start_console(argc, argv);
  std::ios::sync_with_stdio(false);
  // Only the presence of the variable counts, not its value.
  bool qx_g = std::getenv("QX_G") != nullptr;
  const qx::console_facts console = qx::look_at_console();
  qx::run_start start{[&](bool shell_mode) {
    return qx::window_of_its_own(console, shell_mode);
  }};
  std::ostream& out = qx::console_stream();
  qx::native_file_system files;
  // Kept in main because run_qx gets a plain pointer to it, null when there is no terminal.
  const std::optional<qx::progress_terminal> terminal =
      qx::progress_terminal_here(std::cerr, qx::steady_clock_now);
  int code = qx::run_qx(args, qx_g, files, out, qx::system_clock_now,
                        qx::split_threads_here(files), true,
                        terminal ? &*terminal : nullptr, &start);
  if (qx::waits_for_key(console, start.mode.shell)) {
    // Outside the numbered messages: the window's last words, not the run's.
    out << (start.mode.german ? "Fenster schliessen mit einer Taste ..."
                              : "Press a key to close this window ...")
        << std::endl;
    qx::wait_for_key();
  }
  out.flush();
  return code;
}
