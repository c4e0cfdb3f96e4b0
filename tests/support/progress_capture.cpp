/*
 * Walks a captured terminal string from one carriage return to the next, sorting each piece into a
 * drawing or a clearing. The walk stops at the first malformed piece, and what was recorded before
 * it stays in the result. Whether the whole is well formed is settled only after the walk, as the
 * last piece must be a clearing.
 */
#include "support/progress_capture.h"

#include <algorithm>

namespace qx::testing {

progress_capture take_apart(const std::string& terminal) {
  progress_capture c;
  bool well_formed = !terminal.empty() && terminal.front() == '\r';
  bool shown = false;  // a text stands on the line
  std::size_t shown_size = 0;
  bool last_cleared = false;
  for (std::size_t at = 0; at < terminal.size();) {
    if (terminal[at] != '\r') {
      well_formed = false;
      break;
    }
    const std::size_t next =
        std::min(terminal.find('\r', at + 1), terminal.size());
    const std::string piece = terminal.substr(at + 1, next - at - 1);
    const std::size_t end = piece.find_last_not_of(' ');
    if (end == std::string::npos) {
      // Blanks over the text, then the carriage return that ends them.
      if (!shown || piece.size() != shown_size || next == terminal.size()) {
        well_formed = false;
        break;
      }
      ++c.clearings;
      shown = false;
      last_cleared = true;
      // A clearing owns its closing carriage return and skips it, while a drawing leaves the next
      // one to start the following piece.
      at = next + 1;
      continue;
    }
    const std::string text = piece.substr(0, end + 1);
    if (text.find_first_of("\r\n\t\b\x1b") != std::string::npos) {
      well_formed = false;
      break;
    }
    c.texts.push_back(text);
    const std::string stage = text.substr(0, text.find(": "));
    if (std::find(c.stages.begin(), c.stages.end(), stage) == c.stages.end())
      c.stages.push_back(stage);
    shown = true;
    // Padding is not counted: after a drawing of AB and one blank, the clearing must hold 2
    // blanks.
    shown_size = text.size();
    last_cleared = false;
    at = next;
  }
  c.well_formed = well_formed && last_cleared;
  return c;
}

}  // namespace qx::testing
