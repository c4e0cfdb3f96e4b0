#include "files/code_page_850.h"

#include <array>

#include "files/names.h"
#include "files/utf8.h"

namespace qx {
namespace {

// 0x80..0xFF, eight to a line.
constexpr std::array<char16_t, 128> upper_half = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Whether tail (1 to 3 bytes) is the front of a well-formed sequence that
// goes on beyond it: completed with continuation bytes, of the lowest or
// of the highest value, it is well formed.
bool cut_sequence(std::string_view tail) {
  for (char pad : {'\x80', '\xBF'}) {
    std::string whole(tail);
    while (whole.size() < 4) {
      whole += pad;
      const utf8_char c = front_utf8_char(whole);
      if (c.well_formed && c.length == whole.size() && c.length > tail.size())
        return true;
    }
  }
  return false;
}

// The name without a last character that the cut to name_text_limit split.
std::string_view without_cut_character(std::string_view bytes) {
  if (bytes.size() != name_text_limit) return bytes;
  for (std::size_t k = 1; k <= 3; ++k) {
    if (cut_sequence(bytes.substr(bytes.size() - k)))
      return bytes.substr(0, bytes.size() - k);
  }
  return bytes;
}

}  // namespace

char32_t cp850_char(unsigned char byte) {
  if (byte < 0x80) return byte;
  return upper_half[byte - 0x80u];
}

std::string utf8_or_cp850(std::string_view bytes) {
  if (valid_utf8(bytes)) return std::string(bytes);
  const std::string_view uncut = without_cut_character(bytes);
  if (uncut.size() != bytes.size() && valid_utf8(uncut))
    return std::string(uncut);
  std::string text;
  text.reserve(bytes.size() * 2);
  for (char b : bytes)
    append_utf8(text, cp850_char(static_cast<unsigned char>(b)));
  return text;
}

std::optional<unsigned char> cp850_byte(char32_t code) {
  if (code < 0x80) return static_cast<unsigned char>(code);
  for (std::size_t i = 0; i < upper_half.size(); ++i)
    if (upper_half[i] == code) return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

std::string cp850_or_utf8(std::string_view name) {
  std::string bytes;
  for (std::string_view rest = name; !rest.empty();) {
    const utf8_char c = front_utf8_char(rest);
    const std::optional<unsigned char> b =
        c.well_formed ? cp850_byte(c.code) : std::nullopt;
    if (!b) return std::string(name);
    bytes += static_cast<char>(*b);
    rest.remove_prefix(c.length);
  }
  if (utf8_or_cp850(bytes) != name) return std::string(name);
  return bytes;
}

}  // namespace qx
