#pragma once

#include "files/file_system.h"

namespace qx {

/// How many processors this process may run on: those of its affinity
/// where the system tells them (Linux, Windows), else what the standard
/// library reports; 0 when nothing can be told.
unsigned usable_processors();

/// The cores this run may use: the processors of its affinity, fewer where
/// its cgroup's CPU quota grants less time (cpu_quota_cores); 0 when
/// nothing can be told.
unsigned usable_cores(file_system& files);

}  // namespace qx
