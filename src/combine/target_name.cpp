/*
 * Works out the name a rebuilt file gets and the name of the temporary file beside it. The
 * header's name is reduced to 8.3 form, with the parts' base name and then "_" as fallbacks, is
 * made holdable by the file system, and is then placed by the upload name. Byte names and UTF-8
 * names take separate reductions, so that no cut falls inside a character. The temporary name is
 * derived from the finished target by changing its extension only.
 */
#include "combine/target_name.h"

#include <string_view>

#include "files/names.h"
#include "files/path_parts.h"
#include "files/utf8.h"

namespace qx {
namespace {

std::string joined(const path_parts& parts) {
  // The dot is left out with an empty extension. An empty name and extension thus give "" and not
  // ".", which the fallbacks in target_name_of() rely on.
  if (parts.ext.empty()) return parts.name;
  return parts.name + "." + parts.ext;
}

// Works byte by byte: "C:\DOCS\Report-2024.tar.gz" becomes "report-2.gz", and a two-byte letter
// ends up as two underscores.
std::string reduced(const std::string& path) {
  path_parts parts = split_path(path);
  make_83_name(parts.name, parts.ext);
  return joined(parts);
}

// The same reduction with split_path's first cut, to 80 characters after
// the leading blanks, counted in characters; its other cuts are within
// those of the 8.3 form.
std::string reduced_utf8(const std::string& path) {
  std::string_view text = path;
  const std::size_t start = text.find_first_not_of(' ');
  // A name of blanks alone, or an empty one, has no first non-blank; the whole text is then
  // dropped, as remove_prefix must not get more than the size.
  text.remove_prefix(start == std::string_view::npos ? text.size() : start);
  // The uncut split is used because a cut counted in bytes could leave half a character for the
  // 8.3 step.
  path_parts parts = split_path_uncut(utf8_prefix(text, 80));
  make_83_name_utf8(parts.name, parts.ext);
  return joined(parts);
}

}  // namespace

std::string target_name_of(const file_system& files,
                           const std::string& header_name,
                           const std::string& parts_base_name,
                           const std::string& upload_name,
                           bool upload_is_directory) {
  // One choice serves both candidates, so the header's name and the base name are reduced by the
  // same rules.
  auto reduce = files.names() == name_text::utf8 ? reduced_utf8 : reduced;
  std::string target = reduce(files.name_from_header(header_name));
  // For a header name of ".." nothing is left, so a base name of "dir/parts" gives "parts".
  if (target.empty()) target = reduce(parts_base_name);
  if (target.empty()) target = "_";
  // This follows the reduction because only the final form counts: on Windows "aux.c" becomes
  // "_aux.c", while "aux .c" has already been cleaned to "aux_.c" and stays.
  target = files.holdable_name(target);
  if (upload_name.empty()) return target;
  if (upload_is_directory) return in_directory(upload_name, target);
  // An upload name that is no directory is returned exactly as given, neither reduced nor passed
  // through holdable_name().
  return upload_name;
}

std::string temporary_name_of(const std::string& target, name_text text) {
  // Only the file name is looked at: a dot in a directory stays.
  std::size_t name_start = target.find_last_of("\\/");
  // The index of the first character after the last separator of either kind, or 0 without one.
  name_start = name_start == std::string::npos ? 0 : name_start + 1;
  std::size_t dot = target.rfind('.');
  // In "out.d/readme" the last dot is at 3 and the name starts at 6, so the dot belongs to the
  // directory and ".$" is appended.
  if (dot == std::string::npos || dot < name_start) return target + ".$";
  std::string temp = target;
  // "x." has no character after the dot to replace, so it grows to "x.$". This also keeps the text
  // handed to front_utf8_char() below from being empty.
  if (dot + 1 == temp.size()) {
    temp += '$';
  } else {
    std::size_t length = 1;
    if (text == name_text::utf8)
      length = front_utf8_char(std::string_view(temp).substr(dot + 1)).length;
    // The replaced length is 1 for bytes but 2 for a UTF-8 "ä", so that no stray trailing byte is
    // left behind the "$".
    temp.replace(dot + 1, length, "$");
  }
  return temp;
}

}  // namespace qx
