/*
 * Keeps files in memory as a flat map from names to shared contents and reports refusals through
 * errno, as calls on a disk do. Opening a name hands out a memory_file that shares the content, so
 * it goes on working after the name is renamed or removed. The file system's mutex guards the name
 * tables only; reads and writes through open files take no lock. Names made by create_new are also
 * held in fresh until a rename or remove takes them out.
 */
#include "support/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qx::testing {
namespace {

constexpr std::size_t longest_name = 255;

// The address of the content serves as identity: the same for every open file and name that shares
// it, and distinct only as long as the content lives.
file_identity identity_of(const std::shared_ptr<memory_content>& content) {
  return {0, reinterpret_cast<std::uintptr_t>(content.get())};
}

// 0 when a file may be made under path, else the errno of the refusal.
int name_error(const std::string& path) {
  // There are no subdirectories, so a path with either kind of slash lies in a directory that does
  // not exist.
  if (path.empty() || path.find_first_of("/\\") != std::string::npos)
    return ENOENT;
  if (path.size() > longest_name) return ENAMETOOLONG;
  return 0;
}

bool is_directory(const std::string& path) {
  return path.empty() || path == ".";
}

}  // namespace

// Every operation of an open file passes through here first. It sets errno itself, so callers only
// return their own failure value.
bool memory_file::usable(bool write) {
  if (!open_ || (write && !writable_)) {
    errno = EBADF;
    return false;
  }
  return true;
}

std::int64_t memory_file::read_at(std::int64_t offset, void* out,
                                  std::size_t n) {
  if (!usable(false)) return -1;
  if (offset < 0) {
    errno = EINVAL;
    return -1;
  }
  const bytes& data = content_->data;
  const auto size = static_cast<std::int64_t>(data.size());
  // At or past the end there is nothing to read, which is 0 and not an error. It also keeps the
  // subtraction below positive: of 5 bytes, a read of 8 at offset 3 gets 2.
  if (offset >= size) return 0;
  const std::size_t got = std::min(n, static_cast<std::size_t>(size - offset));
  std::memcpy(out, data.data() + offset, got);
  return static_cast<std::int64_t>(got);
}

bool memory_file::write(const void* in, std::size_t n) {
  // The position moves only after a successful write. write_at leaves it alone, so writes at an
  // offset do not change where the next write goes.
  if (!write_at(pos_, in, n)) return false;
  pos_ += static_cast<std::int64_t>(n);
  return true;
}

bool memory_file::write_at(std::int64_t offset, const void* in, std::size_t n) {
  if (!usable(true)) return false;
  if (offset < 0) {
    errno = EINVAL;
    return false;
  }
  bytes& data = content_->data;
  const std::size_t end = static_cast<std::size_t>(offset) + n;
  // Grows the data but never shrinks it: with 3 bytes there, 2 bytes written at offset 5 make it 7
  // long.
  if (end > data.size()) data.resize(end);
  // memcpy must not be given a null pointer even for 0 bytes.
  if (n > 0) std::memcpy(data.data() + offset, in, n);
  return true;
}

std::int64_t memory_file::size() {
  if (!usable(false)) return -1;
  // A stated size takes the place of the true one here only; read_at still ends where the data
  // does.
  if (content_->stated_size) return *content_->stated_size;
  return static_cast<std::int64_t>(content_->data.size());
}

bool memory_file::sync() {
  return usable(false);
}

std::optional<std::int64_t> memory_file::modification_time() {
  if (!usable(false)) return std::nullopt;
  return content_->modification_time;
}

bool memory_file::set_modification_time(std::int64_t seconds) {
  if (!usable(false)) return false;
  // Stored with the shared content, so other open files on it see the new time, and so does a
  // later open.
  content_->modification_time = seconds;
  return true;
}

std::optional<file_identity> memory_file::identity() {
  if (!usable(false)) return std::nullopt;
  return identity_of(content_);
}

bool memory_file::lock() {
  // Checks only that the file is open. No lock is recorded, so a second open file on the same
  // content gets it as well.
  return usable(false);
}

bool memory_file::try_lock() {
  return usable(false);
}

bool memory_file::close() {
  // A second close fails with EBADF.
  if (!usable(false)) return false;
  open_ = false;
  return true;
}

std::shared_ptr<memory_content> memory_file_system::put(const std::string& name,
                                                        std::string_view data) {
  std::lock_guard<std::mutex> hold(mutex_);
  auto content = std::make_shared<memory_content>();
  content->data.assign(data.begin(), data.end());
  // Replaces the content and does not empty the old one, so files opened before keep their bytes.
  // The name is not checked: one that create would refuse can be put here and then opened.
  files[name] = content;
  return content;
}

std::optional<std::string> memory_file_system::contents(
    const std::string& name) const {
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = files.find(name);
  if (it == files.end()) return std::nullopt;
  const bytes& data = it->second->data;
  return std::string(data.begin(), data.end());
}

// Takes no lock, so callers must hold mutex_. On a miss errno tells why: ENAMETOOLONG for a name
// of 256 bytes, ENOENT otherwise.
std::shared_ptr<memory_content> memory_file_system::find(
    const std::string& path) {
  auto it = files.find(path);
  if (it != files.end()) return it->second;
  const int error = name_error(path);
  errno = error != 0 ? error : ENOENT;
  return nullptr;
}

std::unique_ptr<file> memory_file_system::open_read(const std::string& path) {
  std::lock_guard<std::mutex> hold(mutex_);
  std::shared_ptr<memory_content> content = find(path);
  if (!content) return nullptr;
  return std::make_unique<memory_file>(std::move(content), false);
}

std::unique_ptr<file> memory_file_system::open_read_unfollowed(
    const std::string& path) {
  // Leaves the locking to open_read; std::mutex must not be locked twice by one thread.
  return open_read(path);
}

std::unique_ptr<file> memory_file_system::create(const std::string& path) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (const int error = name_error(path); error != 0) {
    errno = error;
    return nullptr;
  }
  // As with O_TRUNC: a file that is there is emptied, and stays itself.
  std::shared_ptr<memory_content>& content = files[path];
  // For a new name the map has just made a null pointer, which is filled in below. Otherwise only
  // the bytes go: files already open on the content see it empty, and its modification time and
  // stated size stay.
  if (content)
    content->data.clear();
  else
    content = std::make_shared<memory_content>();
  return std::make_unique<memory_file>(content, true);
}

std::unique_ptr<file> memory_file_system::create_new(const std::string& path) {
  std::lock_guard<std::mutex> hold(mutex_);
  // Asked before the name is checked, so a name that is there gives EEXIST whatever its form.
  if (files.count(path) != 0) {
    errno = EEXIST;
    return nullptr;
  }
  if (const int error = name_error(path); error != 0) {
    errno = error;
    return nullptr;
  }
  auto content = std::make_shared<memory_content>();
  files[path] = content;
  fresh.insert(path);
  return std::make_unique<memory_file>(std::move(content), true);
}

bool memory_file_system::rename(const std::string& from,
                                const std::string& to) {
  std::lock_guard<std::mutex> hold(mutex_);
  std::shared_ptr<memory_content> content = find(from);
  if (!content) return false;
  // Checked before the map is touched, so a refused rename leaves both names as they were.
  if (const int error = name_error(to); error != 0) {
    errno = error;
    return false;
  }
  // Erasing comes before storing so that renaming a file to its own name keeps it; the other way
  // round it would be lost. The pointer held in content keeps the data alive in between.
  files.erase(from);
  files[to] = std::move(content);
  fresh.erase(from);
  fresh.erase(to);
  return true;
}

bool memory_file_system::remove(const std::string& path) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!find(path)) return false;
  files.erase(path);
  fresh.erase(path);
  return true;
}

bool memory_file_system::sync_directory(const std::string&) {
  return true;
}

std::optional<entry_kind> memory_file_system::kind(const std::string& path) {
  std::lock_guard<std::mutex> hold(mutex_);
  // Has to come before find, which would report the directory itself as missing.
  if (is_directory(path)) return entry_kind::directory;
  if (!find(path)) return std::nullopt;
  return entry_kind::regular;
}

std::optional<file_identity> memory_file_system::identity(
    const std::string& path) {
  std::lock_guard<std::mutex> hold(mutex_);
  std::shared_ptr<memory_content> content = find(path);
  if (!content) return std::nullopt;
  return identity_of(content);
}

std::optional<std::vector<directory_entry>> memory_file_system::list_directory(
    const std::string& dir) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!is_directory(dir) && dir != "./") {
    errno = ENOENT;
    return std::nullopt;
  }
  std::vector<directory_entry> entries;
  for (const auto& [name, content] : files)
    entries.push_back({name, entry_kind::regular});
  return entries;
}

}  // namespace qx::testing
