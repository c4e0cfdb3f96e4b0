#pragma once

namespace qx {

/// How many processors this process may run on: those of its affinity
/// where the system tells them (Linux, Windows), else what the standard
/// library reports; 0 when nothing can be told.
unsigned usable_processors();

}  // namespace qx
