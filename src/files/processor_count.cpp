#include "files/processor_count.h"

#include <bit>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace qx {

unsigned usable_processors() {
#if defined(_WIN32)
  // The mask covers the process's processor group, up to 64 processors,
  // which is the group its threads run in.
  DWORD_PTR process_mask = 0, system_mask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask,
                             &system_mask) &&
      process_mask != 0)
    return static_cast<unsigned>(
        std::popcount(static_cast<unsigned long long>(process_mask)));
#elif defined(__linux__)
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
    return static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
  return std::thread::hardware_concurrency();
}

}  // namespace qx
