/*
 * Decides whether a file name would reach a Windows device and puts "_" in front of one that
 * would. The name is cut down to its stem, which is compared with the fixed names first and then
 * as a three-letter port name plus digit.
 */
#include "files/device_names.h"

#include <algorithm>
#include <array>

#include "files/char_classes.h"

namespace qx {
namespace {

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

// The digit of a port's name: 0-9, or ¹ ² ³ (U+00B9, U+00B2, U+00B3).
bool port_digit(std::string_view text) {
  // One byte can only be an ASCII digit; the superscripts take two bytes each, so "10" matches
  // neither form.
  if (text.size() == 1) return text[0] >= '0' && text[0] <= '9';
  return text == "\xC2\xB9" || text == "\xC2\xB2" || text == "\xC2\xB3";
}

}  // namespace

bool names_a_device(std::string_view file_name) {
  std::string_view stem = file_name.substr(0, file_name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  constexpr std::array<std::string_view, 6> devices = {
      "con", "prn", "aux", "nul", "conin$", "conout$"};
  for (std::string_view device : devices)
    if (same_letters(stem, device)) return true;
  // Shorter stems have no room for a digit, so "com" alone is an ordinary name.
  if (stem.size() < 4) return false;
  const std::string_view port = stem.substr(0, 3);
  return (same_letters(port, "com") || same_letters(port, "lpt")) &&
         port_digit(stem.substr(3));
}

std::string outside_device_names(std::string_view file_name) {
  if (names_a_device(file_name)) return "_" + std::string(file_name);
  return std::string(file_name);
}

}  // namespace qx
