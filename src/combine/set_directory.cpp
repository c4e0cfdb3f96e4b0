/*
 * Finds the files of a set by comparing names with their case folded against one sorted listing of
 * the directory. The constructor takes the directories from the base paths, the first find fills
 * names_ through list, and later finds search that same listing, so a file created afterwards goes
 * unseen. Where the listing failed, find_by_name asks the file system for the two exact forms
 * instead. Each result pairs the path to open with the one messages show.
 */
#include "combine/set_directory.h"

#include <algorithm>

#include "files/char_classes.h"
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
  // Set before the attempt, so a failed listing is not tried again and each later find goes by
  // name.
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
  // Sorts by folded name, which the binary search in find needs, then by stored bytes, which gives
  // other spellings their order.
  std::sort(names_.begin(), names_.end());
}

std::vector<found_file> set_directory::find(const std::string& lower_suffix,
                                            const std::string& upper_suffix) {
  list();
  if (listing_failed_) return find_by_name(lower_suffix, upper_suffix);
  // The listing has every spelling, the exact ones first.
  const path_parts lower = split_path_uncut(location_.open_base + lower_suffix);
  const path_parts upper = split_path_uncut(location_.open_base + upper_suffix);
  const std::string lower_name = lower.name + lower.ext;
  const std::string upper_name = upper.name + upper.ext;
  // One key serves both forms, so the two suffixes must differ in case alone.
  const std::string wanted = folded(lower_name);
  auto at = std::lower_bound(
      names_.begin(), names_.end(), wanted,
      [](const listed_name& n, const std::string& w) { return n.folded < w; });
  std::vector<const listed_name*> matches;
  for (; at != names_.end() && at->folded == wanted; ++at)
    matches.push_back(&*at);
  // Only the suffix varies between the exact forms: for base "set", set.b03 ranks 0, set.B03 ranks
  // 1, and SET.B03 and Set.b03 rank 2, kept in byte order by the stable sort.
  std::stable_sort(
      matches.begin(), matches.end(),
      [&](const listed_name* a, const listed_name* b) {
        auto rank = [&](const listed_name* n) {
          return n->stored == lower_name ? 0 : n->stored == upper_name ? 1 : 2;
        };
        return rank(a) < rank(b);
      });
  std::vector<found_file> found;
  const std::string as_lower = location_.shown_base + lower_suffix;
  for (const listed_name* n : matches) {
    if (n->stored == lower_name) {
      found.push_back({location_.open_base + lower_suffix, as_lower});
    } else if (n->stored == upper_name) {
      found.push_back({location_.open_base + upper_suffix,
                       location_.shown_base + upper_suffix});
    } else {
      // Another spelling is named as the lower-case one, as DOS would show
      // it, unless that name went to the file under it.
      const bool taken = std::any_of(
          found.begin(), found.end(),
          [&](const found_file& f) { return f.shown_path == as_lower; });
      // With SET.B03 and Set.b03 alone on disk, the first is shown as set.b03 and the second under
      // its own name.
      found.push_back(
          {open_dir_ + n->stored, taken ? shown_dir_ + n->stored : as_lower});
    }
  }
  return found;
}

std::vector<found_file> set_directory::find_by_name(
    const std::string& lower_suffix, const std::string& upper_suffix) {
  std::vector<found_file> found;
  std::optional<file_identity> first;
  for (const std::string& suffix : {lower_suffix, upper_suffix}) {
    const std::string open = location_.open_base + suffix;
    if (files_.kind(open) != entry_kind::regular) continue;
    // One file under two spellings (a system that ignores case) once.
    std::optional<file_identity> id = files_.identity(open);
    // Without an identity the two cannot be told to be one file, so both are kept.
    if (!found.empty() && id && id == first) continue;
    first = id;
    found.push_back({open, location_.shown_base + suffix});
  }
  return found;
}

}  // namespace qx
