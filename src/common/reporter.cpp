/*
 * Prints the numbered messages of a run and turns a named ending into its own message, message 0
 * with the exit code, and a thrown run_end.
 */
#include "common/reporter.h"

#include <sstream>

namespace qx {

void reporter::show(int n) const {
  if (line_ != nullptr) line_->clear();
  std::ostringstream text;
  show_message(text, mode_, messages, n);
  const std::string shown = text.str();
  console_ << shown;
  console_.flush();
  // An empty text has no last character to ask for, so the line's state stays as it was.
  if (line_ != nullptr && !shown.empty())
    line_->console_left(shown.back() != '\n');
}

int reporter::close(ending e) {
  const ending_row row = row_of(e);
  if (row.message != 0) show(row.message);
  // Must follow the end's own message, which may still need the argument that this overwrites.
  messages.msg_arg1 =
      std::to_string(row.exit_code) + (row.line_break ? "\n" : "");
  show(0);
  return row.exit_code;
}

void reporter::end(ending e) {
  throw run_end{close(e)};
}

void reporter::end(ending e, const std::string& arg) {
  messages.msg_arg1 = arg;
  end(e);
}

}  // namespace qx
