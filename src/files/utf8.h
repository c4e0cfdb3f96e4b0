#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qx {

/// The character at the front of a text read as UTF-8.
struct utf8_char {
  char32_t code = 0;  // the code point; the byte's value when not well formed
  std::size_t length = 0;    // bytes taken: the sequence's, or 1
  bool well_formed = false;  // a shortest sequence of a scalar value
};

/// Reads the character at the front of text (which is not empty). Well
/// formed are only the shortest sequences of U+0000..U+10FFFF outside the
/// surrogates U+D800..U+DFFF; anything else is taken as one byte.
utf8_char front_utf8_char(std::string_view text);

/// Whether every byte of text belongs to a well-formed UTF-8 sequence.
bool valid_utf8(std::string_view text);

/// Appends the UTF-8 sequence of a scalar value.
void append_utf8(std::string& out, char32_t code);

/// The front of text up to its first count characters, where a character
/// is a well-formed sequence or a byte that belongs to none.
std::string_view utf8_prefix(std::string_view text, std::size_t count);

}  // namespace qx
