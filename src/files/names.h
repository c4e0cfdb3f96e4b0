#pragma once

#include <cstddef>
#include <string>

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

/// Lower-cases a path that holds no lower-case letter at all.
void fold_83_case(std::string& path);

}  // namespace qx
