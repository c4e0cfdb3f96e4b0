#pragma once

#include <cstddef>
#include <string>

#include "files/file_system.h"

namespace qx {

/// The longest text a name buffer holds, its NUL not counted: names and the
/// other values of the command line, the name line of a new-style header
/// and the name of an old-style part are cut to it.
inline constexpr std::size_t name_text_limit = 279;

/// Lower-cases A-Z, then turns every character that is not a digit, a
/// letter or one of "-_#!@$~" into "_". The length stays.
void clean_name_chars(std::string& text);

/// Reduces a name and its extension (with its leading dot, or empty) to 8.3
/// form: both cleaned, the extension without its dot, cut to 8 and 3.
void make_83_name(std::string& name, std::string& ext);

/// make_83_name for a name and extension that are UTF-8 text, where a
/// character is a well-formed sequence (a byte of none is one, made "_").
/// ASCII is cleaned as clean_name_chars has it; beyond it the controls and
/// the no-break space U+0080..U+00A0 become "_", the capitals of Latin-1
/// (U+00C0..U+00DE but U+00D7) are lower-cased and every other character is
/// kept. The cuts to 8 and 3 count characters, so that none is cut in two.
void make_83_name_utf8(std::string& name, std::string& ext);

/// make_83_name, or make_83_name_utf8 where names are UTF-8 text.
void make_83_name(std::string& name, std::string& ext, name_text text);

/// Lower-cases a path that holds no lower-case letter at all.
void fold_83_case(std::string& path);

}  // namespace qx
