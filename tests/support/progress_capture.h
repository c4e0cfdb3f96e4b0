#pragma once

#include <string>
#include <vector>

namespace qx::testing {

/// What a progress line wrote on a terminal, taken apart: each drawing a
/// carriage return and a text (blanks behind it cover a longer one before),
/// each clearing a carriage return, blanks over the text shown and a
/// carriage return.
struct progress_capture {
  std::vector<std::string> texts;  // the drawings, their padding taken off
  unsigned clearings = 0;
  /// Every byte belongs to a drawing or a clearing, each clearing blanks
  /// exactly the text drawn before it, and the last thing written is one.
  bool well_formed = false;
  /// The stage of each drawing ("Splitting"), each once, in the order they
  /// first show.
  std::vector<std::string> stages;
};

progress_capture take_apart(const std::string& terminal);

}  // namespace qx::testing
