/*
 * Builds the command that starts the program from two strings fixed at compile time; the shell
 * form and the emulator check both derive from that one word list.
 */
#include "support/qx_command.h"

#include <sstream>

// QX_BINARY_RUNNER: the emulator's words, separated by blanks, or nothing.
#if !defined(QX_BINARY) || !defined(QX_BINARY_RUNNER)
#error "QX_BINARY and QX_BINARY_RUNNER must name build/qx and its emulator"
#endif

namespace qx::testing {

std::vector<std::string> qx_command() {
  std::vector<std::string> words;
  std::istringstream runner(QX_BINARY_RUNNER);
  for (std::string word; runner >> word;) words.push_back(word);
  words.push_back(QX_BINARY);
  return words;
}

std::string qx_shell_command() {
  std::string line;
  for (const std::string& word : qx_command()) {
    if (!line.empty()) line += ' ';
    // Joined without quoting, so a blank inside a word would split it.
    line += word;
  }
  return line;
}

bool qx_runs_under_emulator() {
  return qx_command().size() > 1;
}

}  // namespace qx::testing
