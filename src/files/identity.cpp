/*
 * Compares the identity a path has now with one obtained earlier, and removes the path only when
 * they match.
 */
#include "files/identity.h"

#include <cerrno>

namespace qx {

bool still_names(file_system& files, const std::string& path,
                 const std::optional<file_identity>& id) {
  return id && files.identity(path) == id;
}

removal remove_if_same(file_system& files, const std::string& path,
                       const std::optional<file_identity>& id) {
  if (!id) return removal::failed;
  // Cleared so that an ENOENT seen below comes from this lookup, not from an earlier call.
  errno = 0;
  std::optional<file_identity> now = files.identity(path);
  if (!now) return errno == ENOENT ? removal::removed : removal::failed;
  if (*now != *id) return removal::not_ours;
  if (files.remove(path) || errno == ENOENT) return removal::removed;
  return removal::failed;
}

}  // namespace qx
