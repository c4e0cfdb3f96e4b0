#pragma once

#include <string>

#include "files/file_system.h"

namespace qx {

// A temporary file that has to have a name while it is written (where the
// file system has no unnamed files) carries a claim: a small file beside
// it, NAME.qx~claim, that says in its bytes which temporary it belongs to.
// The run makes the claim only after it created the temporary where nothing
// was and locked it, and removes it before it lets go of the temporary's
// lock, its name or the file; a claim that cannot be removed keeps its
// temporary in place. So a claim names a temporary file of a run that is
// alive or was killed, and the lock tells which: a killed run's temporary
// is removed, with its claim, by the next run that wants that name.

/// The claim's name beside the temporary file temp.
std::string claim_name_of(const std::string& temp);

/// Makes the claim of temp, a temporary file that this run created and
/// holds locked. False, with errno, when it cannot be made: EEXIST when
/// anything has its name, ENAMETOOLONG when the name is too long.
bool make_claim(file_system& files, const std::string& temp);

/// Removes the claim of temp, made by make_claim; false when it stays.
bool drop_claim(file_system& files, const std::string& temp);

enum class claim_state {
  free,     // nothing has the claim's name
  cleared,  // a killed run's claim, with its temporary file, is gone now
  taken,    // a live run's claim, or anything else under the claim's name
};

/// Looks under the claim name of temp. A claim with its exact bytes is a
/// killed run's when its temporary file is gone, or is an ordinary file
/// (not a link) whose lock can be taken at once while the claim is still
/// there: then both are removed. A file under a temporary name is removed
/// only so, never without its claim.
claim_state clear_stale_claim(file_system& files, const std::string& temp);

}  // namespace qx
