/*
 * Counts the processors the process's affinity allows, then lowers that to the CPU quota where
 * there is one.
 */
#include "files/processor_count.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

#include "files/cpu_quota.h"

namespace qx {

unsigned usable_processors() {
#if defined(_WIN32)
  // The mask covers the process's processor group, up to 64 processors,
  // which is the group its threads run in.
  DWORD_PTR process_mask = 0, system_mask = 0;
  // The call can succeed with a zero mask when threads span several processor groups; the
  // library's count then serves.
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask,
                             &system_mask) &&
      process_mask != 0)
    return static_cast<unsigned>(
        std::popcount(static_cast<unsigned long long>(process_mask)));
#elif defined(__linux__)
  cpu_set_t allowed;
  // This fails where the kernel's mask is wider than cpu_set_t, and control falls through to the
  // library's count.
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
    return static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
  return std::thread::hardware_concurrency();
}

unsigned usable_cores(file_system& files) {
  unsigned cores = usable_processors();
  if (std::optional<unsigned> quota = cpu_quota_cores(files))
    cores = std::min(cores, *quota);
  // With 16 processors, a quota of 4 gives 4 and one of 32 leaves 16.
  return cores;
}

}  // namespace qx
