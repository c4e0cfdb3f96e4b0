#pragma once

#include <string>

#include "files/file_system.h"

namespace qx {

/// The name a set is rebuilt under: only the name and extension of the
/// name its header carries (as files reads the header's bytes), reduced to
/// 8.3 form (the parts' own base name when that leaves nothing) and made a
/// name a file there can have, then placed by upload_name: inside it when
/// upload_is_directory (names_directory of path_parts.h tells), else the
/// name itself. Names that are UTF-8 text are reduced by characters
/// (make_83_name_utf8), so that a letter beyond ASCII stays whole.
std::string target_name_of(const file_system& files,
                           const std::string& header_name,
                           const std::string& parts_base_name,
                           const std::string& upload_name,
                           bool upload_is_directory);

/// The temporary name beside the target: the character after the last "."
/// of its file name becomes "$" ("demo.$xt", "readme.$"); in UTF-8 text
/// the whole character, however many bytes it takes.
std::string temporary_name_of(const std::string& target,
                              name_text text = name_text::bytes);

}  // namespace qx
