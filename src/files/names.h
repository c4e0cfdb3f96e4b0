#pragma once

#include <string>

namespace qx {

/// Lower-cases A-Z, then turns every character that is not a digit, a
/// letter or one of "-_#!@$~" into "_". The length stays.
void clean_name_chars(std::string& text);

/// Reduces a name and its extension (with its leading dot, or empty) to 8.3
/// form: both cleaned, the extension without its dot, cut to 8 and 3.
void make_83_name(std::string& name, std::string& ext);

/// Lower-cases a path that holds no lower-case letter at all.
void fold_83_case(std::string& path);

}  // namespace qx
