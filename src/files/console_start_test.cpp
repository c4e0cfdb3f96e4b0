#include "files/console_start.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
// windows.h first: shellapi.h builds on its types.
#include <windows.h>
//
#include <shellapi.h>

#include <string>
#include <vector>

#include "files/command_line_words.h"
#include "files/win32_text.h"
#endif

namespace qx {
namespace {

TEST(WaitsForKey, OnlyOnAConsoleOfItsOwnOutsideShellModeWithKeysToCome) {
  struct row {
    unsigned processes;
    bool shell_mode;
    bool input_is_console;
    bool waits;
  };
  const row table[] = {
      {1, false, true, true},    // started from Explorer
      {2, false, true, false},   // in a console window with its shell
      {3, false, true, false},   // one program of a pipeline in a window
      {0, false, true, false},   // no console, or nothing to tell
      {1, true, true, false},    // shell mode: another program reads it
      {1, false, false, false},  // input redirected: no key can come
      {1, true, false, false},  {2, true, false, false},
  };
  for (const row& r : table)
    EXPECT_EQ(r.waits, waits_for_key({r.processes, r.input_is_console, true},
                                     r.shell_mode))
        << r.processes << " processes, shell mode " << r.shell_mode
        << ", input a console " << r.input_is_console;
}

TEST(WindowOfItsOwn, AConsoleOfItsOwnThatShowsTheOutputOutsideShellMode) {
  struct row {
    unsigned processes;
    bool shell_mode;
    bool output_is_console;
    bool own;
  } table[] = {
      {1, false, true, true},    // a file dropped on qx.exe, "Open with"
      {2, false, true, false},   // typed in a cmd window
      {0, false, true, false},   // no console, or nothing to tell
      {1, true, true, false},    // shell mode: another program reads it
      {1, false, false, false},  // the output goes to a file or a pipe
  };
  for (const row& r : table)
    EXPECT_EQ(r.own, window_of_its_own({r.processes, true, r.output_is_console},
                                       r.shell_mode))
        << r.processes << " processes, shell mode " << r.shell_mode
        << ", output a console " << r.output_is_console;
}

#if defined(_WIN32)
// Every line of up to seven characters of a, blank, backslash and quote
// behind the program's name: where none holds a quote that may close a
// folder (behind a backslash, followed by a blank or the end), the words
// are the system's own.
TEST(StartConsole, ReadsTheCommandLineAsTheSystemDoesWhereNoFolderEnds) {
  const char alphabet[] = {'a', ' ', '\\', '"'};
  int compared = 0;
  for (int length = 0; length <= 7; ++length) {
    int lines = 1;
    for (int i = 0; i < length; ++i) lines *= 4;
    for (int n = 0; n < lines; ++n) {
      std::string tail;
      for (int i = 0, rest = n; i < length; ++i, rest /= 4)
        tail += alphabet[rest % 4];
      const std::string line = "qx " + tail;
      if (line.find("\\\" ") != std::string::npos || line.ends_with("\\\""))
        continue;
      int count = 0;
      const std::wstring wide = *wide_of_utf8(line);
      LPWSTR* argv = CommandLineToArgvW(wide.c_str(), &count);
      ASSERT_NE(nullptr, argv);
      std::vector<std::string> system;
      for (int i = 0; i < count; ++i) system.push_back(utf8_of_wide(argv[i]));
      LocalFree(argv);
      EXPECT_EQ(system, command_line_words(line)) << "[" << line << "]";
      ++compared;
    }
  }
  EXPECT_GT(compared, 10000);
}
#endif

}  // namespace
}  // namespace qx
