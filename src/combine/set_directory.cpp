#include "combine/set_directory.h"

#include <algorithm>

#include "files/ascii.h"
#include "files/path_parts.h"

namespace qx {
namespace {

std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

}  // namespace

set_directory::set_directory(file_system& files,
                             const part_set_location& location)
    : files_(files), location_(location) {
  path_parts opened = split_path_uncut(location.open_base);
  open_dir_ = opened.drive + opened.dir;
  path_parts shown = split_path_uncut(location.shown_base);
  shown_dir_ = shown.drive + shown.dir;
}

void set_directory::list() {
  if (listed_) return;
  listed_ = true;
  std::optional<std::vector<directory_entry>> entries =
      files_.list_directory(open_dir_);
  if (!entries) {
    listing_failed_ = true;
    return;
  }
  for (const directory_entry& e : *entries)
    if (e.kind == entry_kind::regular)
      names_.push_back({folded(e.name), e.name});
  std::sort(names_.begin(), names_.end());
}

std::vector<found_file> set_directory::find(const std::string& lower_suffix,
                                            const std::string& upper_suffix) {
  std::vector<found_file> found;
  std::vector<file_identity> seen;
  auto take = [&](const std::string& open, const std::string& shown) {
    for (const found_file& f : found)
      if (f.open_path == open) return;
    // One file under two spellings (a system that ignores case) once.
    if (std::optional<file_identity> id = files_.identity(open)) {
      if (std::find(seen.begin(), seen.end(), *id) != seen.end()) return;
      seen.push_back(*id);
    }
    found.push_back({open, shown});
  };
  for (const std::string& suffix : {lower_suffix, upper_suffix})
    if (files_.kind(location_.open_base + suffix) == entry_kind::regular)
      take(location_.open_base + suffix, location_.shown_base + suffix);

  // The directory's listing finds the other spellings, and the exact ones
  // too where a look at the name failed.
  list();
  const path_parts lower = split_path_uncut(location_.open_base + lower_suffix);
  const std::string wanted = folded(lower.name + lower.ext);
  const std::string upper_name =
      split_path_uncut(location_.open_base + upper_suffix).name +
      split_path_uncut(location_.open_base + upper_suffix).ext;
  auto at = std::lower_bound(
      names_.begin(), names_.end(), wanted,
      [](const listed_name& n, const std::string& w) { return n.folded < w; });
  for (; at != names_.end() && at->folded == wanted; ++at) {
    if (at->stored == lower.name + lower.ext) {
      take(location_.open_base + lower_suffix,
           location_.shown_base + lower_suffix);
      continue;
    }
    if (at->stored == upper_name) {
      take(location_.open_base + upper_suffix,
           location_.shown_base + upper_suffix);
      continue;
    }
    // Another spelling is named as the lower-case one, as DOS would show
    // it, unless that name went to the file under it.
    const std::string as_lower = location_.shown_base + lower_suffix;
    const bool taken = std::any_of(
        found.begin(), found.end(),
        [&](const found_file& f) { return f.shown_path == as_lower; });
    take(open_dir_ + at->stored, taken ? shown_dir_ + at->stored : as_lower);
  }
  return found;
}

}  // namespace qx
