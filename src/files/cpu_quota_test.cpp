/*
 * Checks the two text parsers with tables of input and expected result, then the climb through the
 * groups against files held in memory. The tables need no file system; the last test builds up one
 * set of files step by step, so its expectations depend on the order of the puts.
 */
#include "files/cpu_quota.h"

#include <gtest/gtest.h>

#include "support/memory_file_system.h"

namespace qx {
namespace {

// The group's path must come back without its line end, whichever line holds it. "10::/a" guards
// the match at the line's start: it contains "0::" but belongs to another hierarchy.
TEST(CpuQuota, ReadsTheUnifiedGroupOfTheProcess) {
  struct row {
    const char* text;
    std::optional<std::string> group;
  };
  const row rows[] = {
      {"0::/\n", "/"},
      {"0::/user.slice/user-1000.slice/session-2.scope\n",
       "/user.slice/user-1000.slice/session-2.scope"},
      // Beside the controllers of the older hierarchies.
      {"12:cpu,cpuacct:/docker/ab\n3:memory:/x\n0::/docker/ab\n", "/docker/ab"},
      {"0::/no-newline", "/no-newline"},
      // Only the older hierarchies, or nothing usable.
      {"4:cpu:/a\n1:name=systemd:/\n", std::nullopt},
      {"", std::nullopt},
      {"0::\n", std::nullopt},
      {"10::/a\n", std::nullopt},
  };
  for (const row& r : rows)
    EXPECT_EQ(r.group, unified_cgroup_of(r.text)) << r.text;
}

// The rows around a whole number pin the rounding: 200000 over 100000 stays 2, one microsecond
// more makes 3. A period of 0 must be refused before the division.
TEST(CpuQuota, RoundsTheQuotaUpToWholeCores) {
  struct row {
    const char* text;
    std::optional<unsigned> cores;
  };
  const row rows[] = {
      {"max 100000\n", std::nullopt},
      {"100000 100000\n", 1u},
      {"50000 100000\n", 1u},  // half a core still runs one thread
      {"1000 100000\n", 1u},
      {"150000 100000\n", 2u},  // one and a half: two
      {"200000 100000\n", 2u},
      {"200001 100000", 3u},
      {"1500000 100000\n", 15u},
      {"400000 50000\n", 8u},
      {"100000 0\n", std::nullopt},
      {"100000\n", std::nullopt},
      {"-1 100000\n", std::nullopt},
      {"12x 100000\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const row& r : rows)
    EXPECT_EQ(r.cores, cores_of_cpu_max(r.text)) << r.text;
}

TEST(CpuQuota, TheSmallestQuotaOnTheWayToTheRootCounts) {
  testing::memory_file_system files;
  EXPECT_EQ(std::nullopt, cpu_quota_cores(files));  // no /proc here
  files.put("/proc/self/cgroup", "1:cpu:/\n0::/box/inner/job\n");
  EXPECT_EQ(std::nullopt, cpu_quota_cores(files));  // no cpu.max anywhere
  files.put("/sys/fs/cgroup/box/inner/job/cpu.max", "max 100000\n");
  files.put("/sys/fs/cgroup/box/inner/cpu.max", "300000 100000\n");
  EXPECT_EQ(3u, cpu_quota_cores(files));
  // A tighter quota on the outer group wins over the 3 cores of the inner one.
  files.put("/sys/fs/cgroup/box/cpu.max", "100000 100000\n");
  EXPECT_EQ(1u, cpu_quota_cores(files));
  files.put("/sys/fs/cgroup/box/cpu.max", "max 100000\n");
  // With box unlimited again, job's 2.5 cores round up to 3, the same as inner's 3.
  files.put("/sys/fs/cgroup/box/inner/job/cpu.max", "250000 100000\n");
  EXPECT_EQ(3u, cpu_quota_cores(files));
  // A container sees its own group as the root.
  testing::memory_file_system boxed;
  boxed.put("/proc/self/cgroup", "0::/\n");
  boxed.put("/sys/fs/cgroup/cpu.max", "200000 100000\n");
  EXPECT_EQ(2u, cpu_quota_cores(boxed));
}

}  // namespace
}  // namespace qx
