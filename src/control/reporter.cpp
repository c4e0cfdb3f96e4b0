/*
 * Ends a run: both end overloads go through close, which prints the closing messages, and throw
 * its exit code as run_end.
 */
#include "control/reporter.h"

namespace qx {

int reporter::close(ending e) {
  const ending_row row = row_of(e);
  if (row.message != 0) show(row.message);
  // Overwrites the argument given to end, so the row's own message has to be shown before this.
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
