#include "files/temporary_claim.h"

#include <cerrno>
#include <memory>
#include <optional>

#include "files/identity.h"
#include "files/path_parts.h"
#include "files/streams.h"

namespace qx {
namespace {

// What a claim holds: the temporary's own name, so that a claim copied or
// renamed beside another file claims nothing there.
std::string claim_text_of(const std::string& temp) {
  return "qx temporary file " + split_path_uncut(temp).name +
         split_path_uncut(temp).ext + "\n";
}

bool holds_text(file& f, const std::string& text) {
  std::string read(text.size() + 1, '\0');
  const std::int64_t got = read_fully(f, 0, read.data(), read.size());
  return got == static_cast<std::int64_t>(text.size()) &&
         read.compare(0, text.size(), text) == 0;
}

}  // namespace

std::string claim_name_of(const std::string& temp) {
  return temp + ".qx~claim";
}

bool make_claim(file_system& files, const std::string& temp) {
  const std::string name = claim_name_of(temp);
  std::unique_ptr<file> claim = files.create_new(name);
  if (!claim) return false;
  const std::string text = claim_text_of(temp);
  if (claim->write(text.data(), text.size()) && claim->close()) return true;
  const int error = errno;
  claim.reset();
  files.remove(name);
  errno = error;
  return false;
}

bool drop_claim(file_system& files, const std::string& temp) {
  return files.remove(claim_name_of(temp)) || errno == ENOENT;
}

claim_state clear_stale_claim(file_system& files, const std::string& temp) {
  const std::string name = claim_name_of(temp);
  std::unique_ptr<file> claim = files.open_read_unfollowed(name);
  // A claim name too long to be made has no claim under it.
  if (!claim)
    return errno == ENOENT || errno == ENAMETOOLONG ? claim_state::free
                                                    : claim_state::taken;
  const std::optional<file_identity> claim_id = claim->identity();
  if (!claim_id || !holds_text(*claim, claim_text_of(temp)))
    return claim_state::taken;
  claim.reset();
  if (std::unique_ptr<file> held = files.open_read_unfollowed(temp)) {
    // A live run holds its temporary's lock until it has removed the
    // claim; a killed run's lock went with it.
    if (!held->try_lock() || !still_names(files, name, claim_id))
      return claim_state::taken;
    if (remove_if_same(files, temp, held->identity()) != removal::removed)
      return claim_state::taken;
  } else if (errno != ENOENT) {
    return claim_state::taken;
  }
  return remove_if_same(files, name, claim_id) == removal::removed
             ? claim_state::cleared
             : claim_state::taken;
}

}  // namespace qx
