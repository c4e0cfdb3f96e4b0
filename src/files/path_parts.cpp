/*
 * Splits paths into drive, directory, name and extension, and joins a name to a directory. The
 * public splits all run the same split and differ only in the limits they pass in cuts.
 * Names_directory and in_directory share one test for a trailing separator, which takes both
 * slashes on every platform.
 */
#include "files/path_parts.h"

#include "files/utf8.h"

namespace qx {
namespace {

constexpr std::size_t no_cut = std::string_view::npos;

struct cuts {
  std::size_t path, dir, name, ext;
  name_text text = name_text::bytes;  // what the name and ext cuts count
};

std::string_view cut_to(std::string_view text, std::size_t count,
                        name_text counted) {
  if (counted == name_text::utf8) return utf8_prefix(text, count);
  return text.substr(0, count);
}

path_parts split(std::string_view path, const cuts& cut) {
  path_parts parts;
  std::size_t start = path.find_first_not_of(' ');
  if (start == std::string_view::npos) return parts;
  // This cut comes before the parts are looked for, so it can shorten the extension: 78 letters
  // and ".txt" keep ".t".
  path = path.substr(start, cut.path);

  if (path.size() >= 2 && path[1] == ':') {
    parts.drive = path.substr(0, 2);
    path.remove_prefix(2);
  }
  std::size_t slash = path.find_last_of("\\/");
  std::size_t base = slash == std::string_view::npos ? 0 : slash + 1;
  std::string_view dir = path.substr(0, base);
  std::string_view last = path.substr(base);
  // Without this, "work/.." would give the name "." and the extension ".".
  if (last == "." || last == "..") {
    dir = path;
    last = {};
  }
  std::size_t dot = last.rfind('.');
  std::string_view name = last.substr(0, dot);
  std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : last.substr(dot);

  parts.dir = dir.substr(0, cut.dir);
  parts.name = cut_to(name, cut.name, cut.text);
  parts.ext = cut_to(ext, cut.ext, cut.text);
  return parts;
}

bool ends_in_separator(std::string_view path) {
  return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

}  // namespace

path_parts split_path(std::string_view path) {
  // The 4 counts the dot, which leaves three characters of extension.
  return split(path, {80, 65, 8, 4});
}

path_parts split_path_long(std::string_view path, name_text text) {
  return split(path, {no_cut, no_cut, 8, 4, text});
}

path_parts split_path_uncut(std::string_view path) {
  return split(path, {no_cut, no_cut, no_cut, no_cut});
}

bool names_directory(file_system& files, const std::string& name) {
  if (name.empty()) return false;
  if (ends_in_separator(name)) return true;
  // Where nothing is found the optional is empty and so unequal to directory.
  return files.kind(name) == entry_kind::directory;
}

std::string in_directory(std::string_view dir, std::string_view name) {
  std::string path(dir);
#if defined(_WIN32)
  // One kind of separator in every name formed: Windows' own.
  for (char& c : path)
    if (c == '/') c = '\\';
  // A drive alone ("D:") names the folder that drive is in; a name joins
  // it without a separator, which would make it the drive's root.
  if (path.size() == 2 && path[1] == ':') return path += name;
  if (!path.empty() && !ends_in_separator(path)) path += '\\';
#else
  if (!path.empty() && path.back() == '\\') path.back() = '/';
  // An empty dir gets no separator, as "/" before the name would lead to the root.
  if (!path.empty() && !ends_in_separator(path)) path += '/';
#endif
  path += name;
  return path;
}

}  // namespace qx
