#pragma once

namespace qx {

// The character classes of names, of the numbers and words read from
// header text and the command line, in the manner of the C locale. The
// classes take a byte as char or as int (a stream's -1 at the end included,
// which belongs to no class); no locale changes them.

/// White space as isspace has it: space, \t, \n, \v, \f and \r.
constexpr bool is_white_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

/// The value of a hexadecimal digit in either case, -1 for any other byte.
constexpr int hex_digit_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// The letter in lower case when it is one of A-Z; every other character,
/// the letters of other code pages included, as it is. Unlike
/// std::tolower, no locale changes this.
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace qx
