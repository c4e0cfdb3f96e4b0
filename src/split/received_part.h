#pragma once

#include <string>

#include "files/file_system.h"

namespace qx {

// A file of a set that came in, given to a split by mistake ("qx name.b05"
// for "qx name.b01"), would be cut into parts whose first replaces the part
// 1 received. Such a file is told by its name and its first bytes alone:
// a bit error that spoils its header must not let it through.

/// Whether ext, the whole extension with its dot, names a later part
/// (".b02" to ".bff") or a recovery part (".r01" to ".rff"), the letter and
/// the hex digits in either case.
bool names_received_part(const std::string& ext);

/// Whether the file begins with the magic of a part or a recovery part,
/// whatever its checks say: ">Q" then "X<" with the X in either case (a
/// new-style part, as the part reader compares it), ">QXR" (a recovery
/// part, of any version), or the old-style word followed by a count and a
/// number byte of 1 or more (an old-style header has no other check before
/// its data).
bool begins_with_part_magic(file& f);

}  // namespace qx
