/*
 * Decodes, checks, encodes and cuts UTF-8 text. Validation and cutting both step through the text
 * with front_utf8_char, so they agree on where a character ends. Its length is at least 1 even for
 * malformed input, which keeps those loops moving.
 */
#include "files/utf8.h"

namespace qx {
namespace {

bool is_continuation(unsigned char b) {
  return (b & 0xC0u) == 0x80u;
}

}  // namespace

utf8_char front_utf8_char(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  utf8_char one_byte{lead, 1, lead < 0x80u};
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;  // the smallest value a sequence this long may carry
  if (lead >= 0xC0u && lead < 0xE0u) {
    length = 2;
    code = lead & 0x1Fu;
    least = 0x80;
  } else if (lead >= 0xE0u && lead < 0xF0u) {
    length = 3;
    code = lead & 0x0Fu;
    least = 0x800;
  } else if (lead >= 0xF0u && lead < 0xF8u) {
    length = 4;
    code = lead & 0x07u;
    least = 0x10000;
  } else {
    return one_byte;
  }
  // Checked before the loop so that a sequence cut off by the end of text is never indexed past
  // it.
  if (text.size() < length) return one_byte;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (!is_continuation(b)) return one_byte;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    code = (code << 6) | (b & 0x3Fu);
  }
  // C0 AF decodes to 0x2F, below the 0x80 a two-byte sequence must reach, so it is refused as
  // overlong.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return one_byte;
  return {code, length, true};
}

bool valid_utf8(std::string_view text) {
  while (!text.empty()) {
    const utf8_char c = front_utf8_char(text);
    if (!c.well_formed) return false;
    text.remove_prefix(c.length);
  }
  return true;
}

// The value is not checked: a surrogate would come out as three bytes that front_utf8_char
// rejects.
void append_utf8(std::string& out, char32_t code) {
  auto byte = [&out](char32_t bits) {
    out += static_cast<char>(static_cast<unsigned char>(bits));
  };
  if (code < 0x80) {
    byte(code);
  } else if (code < 0x800) {
    byte(0xC0 | (code >> 6));
    byte(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    byte(0xE0 | (code >> 12));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  } else {
    byte(0xF0 | (code >> 18));
    byte(0x80 | ((code >> 12) & 0x3F));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  }
}

std::string_view utf8_prefix(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (; count > 0 && end < text.size(); --count)
    end += front_utf8_char(text.substr(end)).length;
  return text.substr(0, end);
}

}  // namespace qx
