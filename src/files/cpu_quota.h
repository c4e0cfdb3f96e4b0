#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/file_system.h"

namespace qx {

/// The cgroup that the text of /proc/self/cgroup places the process in on
/// the unified (v2) hierarchy: the path of its "0::" line; nullopt when it
/// has none.
std::optional<std::string> unified_cgroup_of(std::string_view proc_cgroup);

/// The cores' worth of CPU time that a cpu.max text ("QUOTA PERIOD", both
/// in microseconds) grants: the quota over the period rounded up, at least
/// 1; nullopt when it grants all ("max") or cannot be read.
std::optional<unsigned> cores_of_cpu_max(std::string_view cpu_max);

/// The cores' worth of CPU time the process may use by the CPU quotas of
/// its cgroup and of every group above it, the smallest of them; nullopt
/// when none limits it or they cannot be read.
std::optional<unsigned> cpu_quota_cores(file_system& files);

}  // namespace qx
