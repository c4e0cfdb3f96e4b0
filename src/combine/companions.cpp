/*
 * Finds a part's companion by looking up a second part set whose base name is the first's with a
 * dot before it, then renames or deletes the file found, unless that file is the rebuilt one.
 */
#include "combine/companions.h"

#include "combine/part_lookup.h"
#include "files/identity.h"
#include "files/path_parts.h"
#include "format/part_file.h"

namespace qx {
namespace {

// A base of dir/demo becomes dir/.demo, so part 1's companion is looked up as dir/.demo.b01.
part_set_location companion_base(const part_set_location& parts) {
  path_parts shown = split_path_uncut(parts.shown_base);
  path_parts opened = split_path_uncut(parts.open_base);
  return {shown.drive + shown.dir + "." + shown.name,
          opened.drive + opened.dir + "." + shown.name};
}

}  // namespace

void move_first_companion(file_system& files, const part_set_location& parts,
                          const std::string& target_name,
                          const std::optional<file_identity>& rebuilt) {
  std::optional<found_file> companion =
      find_set_file(files, companion_base(parts), part_file_suffix(1),
                    upper_part_file_suffix(1));
  if (!companion || still_names(files, companion->open_path, rebuilt)) return;
  path_parts target = split_path_uncut(target_name);
  // For the target demo.txt the new name is .demo.txt: the target's own extension replaces the
  // part suffix.
  files.rename(companion->open_path,
               target.drive + target.dir + "." + target.name + target.ext);
}

void remove_companion(file_system& files, const part_set_location& parts,
                      unsigned k, const std::optional<file_identity>& rebuilt) {
  std::optional<found_file> companion =
      find_set_file(files, companion_base(parts), part_file_suffix(k),
                    upper_part_file_suffix(k));
  if (companion && !still_names(files, companion->open_path, rebuilt))
    files.remove(companion->open_path);
}

}  // namespace qx
