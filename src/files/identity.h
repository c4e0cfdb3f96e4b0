#pragma once

#include <optional>
#include <string>

#include "files/file_system.h"

namespace qx {

// Whether a name still reaches a file that was opened is decided by the
// file's identity, never by the text of the name: every spelling of a path
// and every link gives the same answer.

/// Whether path names the file of identity id now.
bool still_names(file_system& files, const std::string& path,
                 const std::optional<file_identity>& id);

enum class removal {
  removed,   // path named that file and is gone now, or nothing is there
  not_ours,  // path names another file now, which stays
  failed,    // the file stays: it could not be told or not be removed
};

/// Removes path when it still names the file of identity id, so that a run
/// never removes a file that took the name meanwhile.
removal remove_if_same(file_system& files, const std::string& path,
                       const std::optional<file_identity>& id);

}  // namespace qx
