#pragma once

#include <optional>
#include <string>
#include <vector>

#include "combine/combine_parts.h"
#include "files/file_system.h"

namespace qx {

/// A file of a part set as it was found on disk.
struct found_file {
  std::string open_path;   // the file that was found: opened and deleted
  std::string shown_path;  // how messages name it
};

/// The files of a set in its directory, found by their names: each name of
/// the set (the base and a suffix such as ".b03") under its exact
/// lower-case and upper-case forms and every other spelling, as the
/// directory's listing has them; where the directory cannot be listed,
/// under the exact forms, looked up by name. The directory is listed once,
/// the first time a name asks for it.
class set_directory {
 public:
  set_directory(file_system& files, const part_set_location& location);

  /// Every ordinary file under base + suffix, each file once: the lower
  /// case form first, then the upper case one, then the other spellings in
  /// byte order. A file found under the upper-case form is shown under it;
  /// one under another spelling as the lower-case form, unless a file of
  /// that name was found too.
  std::vector<found_file> find(const std::string& lower_suffix,
                               const std::string& upper_suffix);

  /// Whether a lookup found the directory unreadable: files of the set
  /// under other spellings may then be there unseen.
  bool listing_failed() const { return listing_failed_; }

  /// The directory as messages name it.
  const std::string& shown_directory() const { return shown_dir_; }

 private:
  void list();
  std::vector<found_file> find_by_name(const std::string& lower_suffix,
                                       const std::string& upper_suffix);

  file_system& files_;
  part_set_location location_;
  std::string open_dir_;
  std::string shown_dir_;
  bool listed_ = false;
  bool listing_failed_ = false;
  struct listed_name {
    std::string folded;  // in lower case, what a lookup compares
    std::string stored;
    friend auto operator<=>(const listed_name&, const listed_name&) = default;
  };
  std::vector<listed_name> names_;  // the ordinary files, sorted
};

}  // namespace qx
