#include "files/temporary_file.h"

#include <cerrno>

#include "files/path_parts.h"

namespace qx {
namespace {

// How many taken names are passed over before giving up.
constexpr int attempts = 100;

}  // namespace

std::optional<temporary_file> create_temporary(file_system& files,
                                               const std::string& final_name,
                                               const std::string& preferred,
                                               std::string& tried) {
  auto attempt = [&](const std::string& name) -> std::optional<temporary_file> {
    tried = name;
    if (std::unique_ptr<file> f = files.create_new(name))
      return temporary_file{name, std::move(f)};
    return std::nullopt;
  };
  if (!preferred.empty()) {
    if (auto made = attempt(preferred)) return made;
    if (errno != EEXIST && errno != ENAMETOOLONG) return std::nullopt;
  }
  // A stale temporary file of a killed run, like any other file, is never
  // reused: the next free name is taken.
  path_parts parts = split_path_uncut(final_name);
  for (const std::string& stem : {final_name + ".", parts.drive + parts.dir}) {
    for (int n = 0; n < attempts; ++n) {
      if (auto made = attempt(stem + "qx~" + std::to_string(n))) return made;
      if (errno != EEXIST) break;
    }
    if (errno != ENAMETOOLONG) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace qx
