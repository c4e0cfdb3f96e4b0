#pragma once

namespace qx {

/// The letter in lower case when it is one of A-Z; every other character,
/// the letters of other code pages included, as it is. Unlike
/// std::tolower, no locale changes this.
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace qx
