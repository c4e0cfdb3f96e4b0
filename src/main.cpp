#include <cstdlib>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "control/command_line.h"
#include "control/run.h"
#include "files/console_start.h"
#include "files/native_file_system.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = qx::start_console(argc, argv);
  std::ios::sync_with_stdio(false);
  bool qx_g = std::getenv("QX_G") != nullptr;
  const qx::settings s = qx::read_command_line(args, qx_g).settings;
  const qx::console_facts console = qx::look_at_console();
  const bool shell_mode = s.has(qx::OPT_SHELL);
  std::ostream& out = qx::console_stream();
  qx::native_file_system files;
  const std::optional<qx::progress_terminal> terminal =
      qx::progress_terminal_here(std::cerr, qx::steady_clock_now);
  int code = qx::run_qx(args, qx_g, files, out, qx::system_clock_now,
                        qx::split_threads_here(files), true,
                        terminal ? &*terminal : nullptr,
                        qx::window_of_its_own(console, shell_mode));
  if (qx::waits_for_key(console, shell_mode)) {
    // Outside the numbered messages: the window's last words, not the run's.
    out << (s.lang_german ? "Fenster schliessen mit einer Taste ..."
                          : "Press a key to close this window ...")
        << std::endl;
    qx::wait_for_key();
  }
  out.flush();
  return code;
}
