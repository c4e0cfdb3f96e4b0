/*
 * Finds a set's file by trying the exact lower-case name, the exact upper-case name and then a
 * looser match, where the first hit wins.
 */
#include "combine/part_lookup.h"

#include "files/lookup.h"
#include "format/part_file.h"

namespace qx {

std::optional<found_file> find_set_file(file_system& files,
                                        const part_set_location& base,
                                        const std::string& lower_suffix,
                                        const std::string& upper_suffix) {
  const std::string lower = base.open_base + lower_suffix;
  const std::string upper = base.open_base + upper_suffix;
  // Anything but a regular file under this name does not end the search; the next spelling is
  // tried.
  if (files.kind(lower) == entry_kind::regular)
    return found_file{lower, base.shown_base + lower_suffix};
  if (files.kind(upper) == entry_kind::regular)
    return found_file{upper, base.shown_base + upper_suffix};
  // The path to open is the name matched, while the shown one keeps the lower-case suffix.
  if (std::optional<std::string> match = find_existing(files, lower))
    return found_file{*match, base.shown_base + lower_suffix};
  return std::nullopt;
}

std::optional<found_file> find_part(file_system& files,
                                    const part_set_location& base, unsigned k) {
  return find_set_file(files, base, part_file_suffix(k),
                       upper_part_file_suffix(k));
}

}  // namespace qx
