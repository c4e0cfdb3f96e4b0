#pragma once

#include <string>
#include <string_view>

namespace qx {

/// The Unicode character of a byte in code page 850, the code page of
/// western European DOS: 0x00..0x7F are ASCII, 0x80..0xFF the accented
/// letters, signs and box-drawing characters of its upper half.
char32_t cp850_char(unsigned char byte);

/// A name as UTF-8 text: a name that is valid UTF-8 as it stands, every
/// name of an ASCII name included, is kept; any other is read as code page
/// 850, byte by byte, as DOS wrote names ("M\x81ller" is "Müller"). A name
/// of name_text_limit bytes, which a header's name line was cut to, counts
/// as UTF-8 also when the cut fell inside its last character; that
/// character's bytes are left out.
std::string utf8_or_cp850(std::string_view bytes);

}  // namespace qx
