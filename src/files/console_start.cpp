#include "files/console_start.h"

#include <iostream>

#if defined(_WIN32)
#include <windows.h>
//
#include <conio.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "files/command_line_words.h"
#include "files/wide_console_buffer.h"
#include "files/win32_text.h"
#else
#include <unistd.h>

#include <csignal>
#endif

namespace qx {

#if defined(_WIN32)

namespace {

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

std::vector<std::string> start_console(int argc, char** argv) {
  // The run's lines end as everywhere else, in "\n" alone (which the
  // console shows as a line break): a program that reads the shell-mode
  // lines, or a file the output is sent to, gets the same bytes on every
  // system.
  ::_setmode(::_fileno(stdout), _O_BINARY);
  std::vector<std::string> args =
      command_line_words(utf8_of_wide(GetCommandLineW()));
  if (args.size() == 1 && args[0].empty())
    return std::vector<std::string>(argv, argv + argc);
  return args;
}

std::ostream& console_stream() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!is_console(out)) return std::cout;
  static wide_console_buffer buffer([out](std::u16string_view text) {
    const std::wstring wide(text.begin(), text.end());
    for (std::size_t done = 0; done < wide.size();) {
      DWORD written = 0;
      if (!WriteConsoleW(out, wide.data() + done,
                         static_cast<DWORD>(wide.size() - done), &written,
                         nullptr) ||
          written == 0)
        return false;
      done += written;
    }
    return true;
  });
  static std::ostream stream(&buffer);
  return stream;
}

console_facts look_at_console() {
  console_facts facts;
  DWORD ids[2];
  facts.processes = GetConsoleProcessList(ids, 2);
  facts.input_is_console = is_console(GetStdHandle(STD_INPUT_HANDLE));
  facts.output_is_console = is_console(GetStdHandle(STD_OUTPUT_HANDLE));
  return facts;
}

void wait_for_key() {
  _getwch();
}

#else

std::vector<std::string> start_console(int argc, char** argv) {
  // A file size limit makes writes fail with EFBIG, which the run reports
  // like a full disk, instead of killing the process mid-file.
  std::signal(SIGXFSZ, SIG_IGN);
  // Errors of the console output are not looked at: a reader that has gone
  // (a closed pipe) must not end the run halfway. The run goes on without
  // its console and ends with its own exit code.
  std::signal(SIGPIPE, SIG_IGN);
  return std::vector<std::string>(argv, argv + argc);
}

std::ostream& console_stream() {
  return std::cout;
}

// A terminal window started for one program shares its terminal with a
// shell or nothing; there is no count to tell, so a POSIX run never waits.
console_facts look_at_console() {
  console_facts facts;
  facts.input_is_console = ::isatty(STDIN_FILENO) == 1;
  facts.output_is_console = ::isatty(STDOUT_FILENO) == 1;
  return facts;
}

void wait_for_key() {}

#endif

bool window_of_its_own(const console_facts& console, bool shell_mode) {
  return console.processes == 1 && !shell_mode && console.output_is_console;
}

bool waits_for_key(const console_facts& console, bool shell_mode) {
  return console.processes == 1 && !shell_mode && console.input_is_console;
}

}  // namespace qx
