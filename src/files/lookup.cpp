#include "files/lookup.h"

#include "files/char_classes.h"
#include "files/path_parts.h"

namespace qx {
namespace {

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

bool has_wildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

// The name, in byte order the first, of an ordinary file in dir that
// matches name; with wildcards or without.
std::optional<std::string> first_match(file_system& files,
                                       const std::string& dir,
                                       std::string_view name, bool wild) {
  std::optional<std::vector<directory_entry>> entries =
      files.list_directory(dir);
  if (!entries) return std::nullopt;
  const std::string* first = nullptr;
  for (const directory_entry& e : *entries) {
    if (e.kind != entry_kind::regular) continue;
    if (!(wild ? name_matches(name, e.name) : same_name(name, e.name)))
      continue;
    if (first == nullptr || e.name < *first) first = &e.name;
  }
  if (first == nullptr) return std::nullopt;
  return *first;
}

}  // namespace

bool name_matches(std::string_view pattern, std::string_view name) {
  if (!name.empty() && name[0] == '.' && (pattern.empty() || pattern[0] != '.'))
    return false;
  // On a mismatch, the last "*" takes one more character and matching
  // resumes after it; earlier stars need no second try.
  constexpr std::size_t none = std::string_view::npos;
  std::size_t p = 0, n = 0, star = none, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' ||
                ascii_lower(pattern[p]) == ascii_lower(name[n]))) {
      ++p;
      ++n;
    } else if (star != none) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::optional<std::string> find_first(file_system& files,
                                      const std::string& pattern) {
  path_parts parts = split_path_uncut(pattern);
  std::string dir = parts.drive + parts.dir;
  std::string name = parts.name + parts.ext;
  if (name.empty()) return std::nullopt;
  bool wild = has_wildcards(name);
#if !defined(_WIN32)
  // Where names differ by case, one typed as stored is the one meant. On
  // Windows, whose names do not, the directory is asked for the name as
  // stored.
  if (!wild && files.kind(dir + name) == entry_kind::regular) return name;
#endif
  return first_match(files, dir, name, wild);
}

std::optional<std::string> find_existing(file_system& files,
                                         const std::string& path) {
#if !defined(_WIN32)
  if (files.kind(path) == entry_kind::regular) return path;
#endif
  path_parts parts = split_path_uncut(path);
  std::string dir = parts.drive + parts.dir;
  std::string name = parts.name + parts.ext;
  if (name.empty()) return std::nullopt;
  std::optional<std::string> stored = first_match(files, dir, name, false);
  if (!stored) return std::nullopt;
  return dir + *stored;
}

}  // namespace qx
