#include "files/temporary_file.h"

#include <cerrno>

#include "files/path_parts.h"
#include "files/temporary_claim.h"

namespace qx {
namespace {

// How many taken names are passed over before giving up.
constexpr int attempts = 100;

// Tries make on each name a temporary file of final_name may have, in
// order, until it succeeds, or fails otherwise than for a name that is
// taken (EEXIST) or too long (ENAMETOOLONG); tried holds the last name.
template <typename Make>
bool try_names(const std::string& final_name, const std::string& preferred,
               std::string& tried, Make make) {
  if (!preferred.empty()) {
    tried = preferred;
    if (make(preferred)) return true;
    if (errno != EEXIST && errno != ENAMETOOLONG) return false;
  }
  path_parts parts = split_path_uncut(final_name);
  for (const std::string& stem : {final_name + ".", parts.drive + parts.dir}) {
    for (int n = 0; n < attempts; ++n) {
      tried = stem + "qx~" + std::to_string(n);
      if (make(tried)) return true;
      if (errno != EEXIST) break;
    }
    if (errno != ENAMETOOLONG) return false;
  }
  return false;
}

// Whether name may be taken: nothing has its claim's name, or a killed
// run's claim had it and is gone now with its temporary file. A name whose
// claim cannot be told is passed over as taken.
bool claim_free(file_system& files, const std::string& name) {
  if (clear_stale_claim(files, name) != claim_state::taken) return true;
  errno = EEXIST;
  return false;
}

bool refuses_transient(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

}  // namespace

std::optional<temporary_file> create_temporary(file_system& files,
                                               const std::string& final_name,
                                               const std::string& preferred,
                                               std::string& tried) {
  std::optional<temporary_file> made;
  bool refused = false;
  auto transient = [&](const std::string& name) {
    if (!claim_free(files, name)) return false;
    std::unique_ptr<file> f = files.create_transient(name);
    if (!f) {
      refused = refuses_transient(errno);
      return false;
    }
    made = temporary_file{name, std::move(f), true, false};
    return true;
  };
  if (try_names(final_name, preferred, tried, transient)) return made;
  if (!refused) return std::nullopt;

  // A file that has its name from the start is claimed once it is locked;
  // one that cannot be locked is not, so that no live run's file is ever
  // taken for a killed one's.
  auto named = [&](const std::string& name) {
    if (!claim_free(files, name)) return false;
    std::unique_ptr<file> f = files.create_new(name);
    if (!f) return false;
    made = temporary_file{name, std::move(f), false, false};
    if (!made->handle->lock()) return true;
    if (make_claim(files, name)) {
      made->claimed = true;
      return true;
    }
    const int error = errno;
    made.reset();
    files.remove(name);
    errno = error;
    return false;
  };
  if (try_names(final_name, preferred, tried, named)) return made;
  return std::nullopt;
}

bool name_temporary(file_system& files, temporary_file& t,
                    const std::string& final_name,
                    const std::string& preferred) {
  auto keep = [&](const std::string& name) {
    return claim_free(files, name) && t.handle->keep(name);
  };
  std::string tried = t.name;
  const bool kept =
      keep(t.name) ||
      (errno == EEXIST && try_names(final_name, preferred, tried, keep));
  t.name = tried;
  if (kept) t.transient = false;
  return kept;
}

}  // namespace qx
