#pragma once

#include <optional>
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

/// The byte of a character in code page 850, nullopt for one it lacks.
std::optional<unsigned char> cp850_byte(char32_t code);

/// The bytes that carry a UTF-8 name for DOS as well: code page 850 where
/// every character has a byte there and utf8_or_cp850 reads those bytes
/// back as the name ("Müller" is "M\x81ller"), else the UTF-8 as it is
/// (an ASCII name, a name with a letter DOS lacks, or one whose bytes in
/// code page 850 happen to be UTF-8 too, as "ßüé" are).
std::string cp850_or_utf8(std::string_view name);

}  // namespace qx
