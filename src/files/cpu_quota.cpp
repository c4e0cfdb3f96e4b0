/*
 * Derives a core count from Linux cgroup v2 CPU quotas, reading the kernel's text files through
 * the file_system it is given. cpu_quota_cores takes the process's group from /proc/self/cgroup,
 * then climbs from there to the root and keeps the smallest count that a cpu.max on the way
 * yields. The two parsers work on text alone and need no files. A group whose cpu.max is absent,
 * unlimited or malformed is passed over, not treated as an error.
 */
#include "files/cpu_quota.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>

namespace qx {
namespace {

// The whole text of a small file of the kernel's (their size says 0), or
// nullopt when it cannot be read.
std::optional<std::string> read_small_file(file_system& files,
                                           const std::string& path) {
  std::unique_ptr<file> f = files.open_read(path);
  if (!f) return std::nullopt;
  std::string text;
  char block[512];
  for (;;) {
    // The offset is what has been gathered so far, so a short read just leads to another one; only
    // a read of 0 bytes ends the text.
    std::int64_t got =
        f->read_at(static_cast<std::int64_t>(text.size()), block, sizeof block);
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    text.append(block, static_cast<std::size_t>(got));
    if (text.size() > 65536) return std::nullopt;
  }
}

std::optional<std::uint64_t> number_of(std::string_view word) {
  std::uint64_t value = 0;
  auto [end, error] =
      std::from_chars(word.data(), word.data() + word.size(), value);
  // Digits must fill the whole word: "12x" stops at the x and is refused, and "max" fails at once,
  // which is how an unlimited quota becomes nullopt.
  if (error != std::errc() || end != word.data() + word.size())
    return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> unified_cgroup_of(std::string_view proc_cgroup) {
  while (!proc_cgroup.empty()) {
    std::size_t end = std::min(proc_cgroup.find('\n'), proc_cgroup.size());
    std::string_view line = proc_cgroup.substr(0, end);
    // A last line without "\n" has end at the size already, so end + 1 is capped to stay in range.
    proc_cgroup.remove_prefix(std::min(end + 1, proc_cgroup.size()));
    if (line.substr(0, 3) == "0::" && line.size() > 3 && line[3] == '/')
      return std::string(line.substr(3));
  }
  return std::nullopt;
}

std::optional<unsigned> cores_of_cpu_max(std::string_view cpu_max) {
  while (!cpu_max.empty() && (cpu_max.back() == '\n' || cpu_max.back() == ' '))
    cpu_max.remove_suffix(1);
  std::size_t space = cpu_max.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  std::optional<std::uint64_t> quota = number_of(cpu_max.substr(0, space));
  std::optional<std::uint64_t> period = number_of(cpu_max.substr(space + 1));
  if (!quota || !period || *period == 0) return std::nullopt;
  // Rounds up in integers: 150000 over 100000 gives 249999 / 100000 = 2.
  std::uint64_t cores =
      std::max<std::uint64_t>(1, (*quota + *period - 1) / *period);
  return static_cast<unsigned>(std::min<std::uint64_t>(cores, 1u << 20));
}

std::optional<unsigned> cpu_quota_cores(file_system& files) {
  std::optional<std::string> proc = read_small_file(files, "/proc/self/cgroup");
  if (!proc) return std::nullopt;
  std::optional<std::string> group = unified_cgroup_of(*proc);
  if (!group) return std::nullopt;
  // Each group's quota holds its children too: the smallest one on the way
  // up to the root counts.
  std::optional<unsigned> cores;
  std::string path = *group;
  for (;;) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::string dir = "/sys/fs/cgroup" + (path == "/" ? std::string() : path);
    if (std::optional<std::string> text =
            read_small_file(files, dir + "/cpu.max"))
      if (std::optional<unsigned> here = cores_of_cpu_max(*text))
        cores = cores ? std::min(*cores, *here) : *here;
    if (path == "/" || path.empty()) break;
    // "/box/inner" becomes "/box", whose only slash is at 0; keeping one character there leaves
    // "/", so the root is read too before the loop ends.
    path.erase(path.rfind('/') == 0 ? 1 : path.rfind('/'));
  }
  return cores;
}

}  // namespace qx
