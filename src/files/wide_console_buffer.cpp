/*
 * Gathers written bytes in pending_ and passes them to the writer as UTF-16. Since no put area is
 * set, characters arrive through overflow or xsputn, and both feed take, which converts once
 * enough is held; sync converts sooner. These paths keep back an unfinished final sequence, while
 * the destructor converts everything.
 */
#include "files/wide_console_buffer.h"

#include "files/utf8.h"

namespace qx {
namespace {

// Held back until then: a console takes one piece at a time.
constexpr std::size_t enough_to_hand_on = 8192;

bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// The bytes at the end of text that begin a sequence still missing some of
// its bytes.
std::size_t incomplete_tail(std::string_view text) {
  // Three bytes back suffice, as a lead with three behind it is complete. For "ab\xE2\x82", 0x82
  // is skipped and 0xE2 wants 3 bytes but has 2, so 2 are held back.
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto lead = static_cast<unsigned char>(text[text.size() - back]);
    if (is_continuation(static_cast<char>(lead))) continue;
    std::size_t length = lead >= 0xF0u ? 4 : lead >= 0xE0u ? 3 : 2;
    // ASCII and bytes that can begin no well-formed sequence give 0, so they never wait.
    return lead >= 0xC2u && lead <= 0xF4u && length > back ? back : 0;
  }
  return 0;
}

void append_utf16(std::u16string& out, char32_t code) {
  if (code < 0x10000) {
    out += static_cast<char16_t>(code);
    return;
  }
  // U+1D11E leaves 0xD11E, giving 0xD834 and 0xDD1E.
  code -= 0x10000;
  out += static_cast<char16_t>(0xD800 + (code >> 10));
  out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
}

}  // namespace

wide_console_buffer::~wide_console_buffer() {
  hand_on(pending_.size());
}

wide_console_buffer::int_type wide_console_buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  return take({&byte, 1}) ? c : traits_type::eof();
}

std::streamsize wide_console_buffer::xsputn(const char* s, std::streamsize n) {
  return take({s, static_cast<std::size_t>(n)}) ? n : 0;
}

int wide_console_buffer::sync() {
  return hand_on_whole_characters() ? 0 : -1;
}

bool wide_console_buffer::take(std::string_view bytes) {
  pending_.append(bytes);
  return pending_.size() < enough_to_hand_on || hand_on_whole_characters();
}

bool wide_console_buffer::hand_on_whole_characters() {
  return hand_on(pending_.size() - incomplete_tail(pending_));
}

bool wide_console_buffer::hand_on(std::size_t end) {
  if (end == 0) return true;
  std::u16string wide;
  std::string_view text(pending_.data(), end);
  while (!text.empty()) {
    const utf8_char c = front_utf8_char(text);
    append_utf16(wide, c.well_formed ? c.code : U'\uFFFD');
    text.remove_prefix(c.length);
  }
  // Erased before the write, so a piece the writer refuses is not offered again.
  pending_.erase(0, end);
  return write_(wide);
}

}  // namespace qx
