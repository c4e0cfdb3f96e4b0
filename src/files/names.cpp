/*
 * Cleans file names and cuts them to 8.3 form, byte by byte or, for UTF-8 text, character by
 * character. The byte path cleans in place and then shortens; the UTF-8 path builds a new string,
 * since a cleaned character can take fewer bytes than it had. Both lower-case ASCII before they
 * ask is_kept, so ASCII gives the same result on either path.
 */
#include "files/names.h"

#include <algorithm>
#include <string_view>

#include "files/char_classes.h"
#include "files/utf8.h"

namespace qx {
namespace {

bool is_lower(char c) {
  return c >= 'a' && c <= 'z';
}

// Capitals are not in the set: an "A" not lower-cased first would become "_".
bool is_kept(char c) {
  constexpr std::string_view punctuation = "-_#!@$~";
  return is_lower(c) || (c >= '0' && c <= '9') ||
         punctuation.find(c) != std::string_view::npos;
}

// One character of a UTF-8 name, cleaned, appended to out.
void append_clean_utf8(std::string& out, const utf8_char& c) {
  if (!c.well_formed || (c.code >= 0x80 && c.code <= 0xA0)) {
    out += '_';
  } else if (c.code < 0x80) {
    char ascii = ascii_lower(static_cast<char>(c.code));
    out += is_kept(ascii) ? ascii : '_';
  } else if (c.code >= 0xC0 && c.code <= 0xDE && c.code != 0xD7) {
    // Here a capital and its small letter lie 0x20 apart; U+00D7, the multiplication sign, would
    // become the division sign U+00F7.
    append_utf8(out, c.code + 0x20);
  } else {
    append_utf8(out, c.code);
  }
}

// A component of a UTF-8 name cleaned and cut to at most limit characters.
std::string clean_utf8_component(std::string_view text, std::size_t limit) {
  std::string out;
  for (std::size_t count = 0; count < limit && !text.empty(); ++count) {
    const utf8_char c = front_utf8_char(text);
    append_clean_utf8(out, c);
    text.remove_prefix(c.length);
  }
  return out;
}

}  // namespace

void clean_name_chars(std::string& text) {
  for (char& c : text) {
    c = ascii_lower(c);
    if (!is_kept(c)) c = '_';
  }
}

void make_83_name(std::string& name, std::string& ext) {
  clean_name_chars(name);
  // The first byte goes unchecked, so "txt" without its dot would lose the t.
  if (!ext.empty()) ext.erase(0, 1);
  clean_name_chars(ext);
  if (name.size() > 8) name.resize(8);
  if (ext.size() > 3) ext.resize(3);
}

void make_83_name_utf8(std::string& name, std::string& ext) {
  name = clean_utf8_component(name, 8);
  std::string_view dotless = ext;
  if (!dotless.empty()) dotless.remove_prefix(1);
  ext = clean_utf8_component(dotless, 3);
}

void make_83_name(std::string& name, std::string& ext, name_text text) {
  if (text == name_text::utf8) {
    make_83_name_utf8(name, ext);
  } else {
    make_83_name(name, ext);
  }
}

void fold_83_case(std::string& path) {
  if (std::any_of(path.begin(), path.end(), is_lower)) return;
  std::transform(path.begin(), path.end(), path.begin(), ascii_lower);
}

}  // namespace qx
