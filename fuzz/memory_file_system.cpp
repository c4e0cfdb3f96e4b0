/*
 * Keeps files as a map from name to a shared byte vector, and hands out open files that share the
 * same vector. A write through one handle therefore shows at once in the map and in other handles
 * on those bytes, and a handle stays usable after its name is renamed or removed. Names made by
 * create_new are also kept in fresh until rename or remove takes them out.
 */
#include "memory_file_system.h"

#include <algorithm>
#include <cstring>

namespace qx::fuzzing {
namespace {

// A file's bytes are the file: its identity is where they live.
file_identity identity_of(const std::shared_ptr<bytes>& data) {
  // The address tells files apart only while the bytes are alive; it survives a rename, which
  // moves the pointer and not the bytes.
  return {0, reinterpret_cast<std::uintptr_t>(data.get())};
}

}  // namespace

std::int64_t memory_file::read_at(std::int64_t offset, void* out,
                                  std::size_t n) {
  auto size = static_cast<std::int64_t>(data_->size());
  if (offset < 0) return -1;
  if (offset >= size) return 0;
  // A read across the end is cut short: with 10 bytes, 4 asked for at offset 8 give 2.
  auto got =
      std::min<std::int64_t>(static_cast<std::int64_t>(n), size - offset);
  std::memcpy(out, data_->data() + offset, static_cast<std::size_t>(got));
  return got;
}

bool memory_file::write(const void* in, std::size_t n) {
  // The position moves only after a successful write here; read_at and write_at leave it alone.
  if (!write_at(pos_, in, n)) return false;
  pos_ += static_cast<std::int64_t>(n);
  return true;
}

bool memory_file::write_at(std::int64_t offset, const void* in, std::size_t n) {
  if (offset < 0) return false;
  auto end = static_cast<std::size_t>(offset) + n;
  // A gap before offset fills with zeros: 2 bytes written at 10 into a file of 4 make 12, with
  // bytes 4 to 9 zero.
  if (end > data_->size()) data_->resize(end);
  // memcpy may not be given a null pointer even for zero bytes, and an empty vector's data may be
  // null.
  if (n > 0) std::memcpy(data_->data() + offset, in, n);
  return true;
}

std::int64_t memory_file::size() {
  return static_cast<std::int64_t>(data_->size());
}

bool memory_file::set_modification_time(std::int64_t seconds) {
  mtime_ = seconds;
  return true;
}

std::optional<file_identity> memory_file::identity() {
  return identity_of(data_);
}

std::unique_ptr<file> memory_file_system::open_read(const std::string& path) {
  auto it = files.find(path);
  if (it == files.end()) return nullptr;
  return std::make_unique<memory_file>(it->second);
}

std::unique_ptr<file> memory_file_system::create(const std::string& path) {
  if (path.empty() || path.find_first_of("/\\") != std::string::npos)
    return nullptr;
  auto& data = files[path];
  // A new vector, not a cleared one: handles opened earlier keep the old contents, and the new
  // file has its own identity.
  data = std::make_shared<bytes>();
  return std::make_unique<memory_file>(data);
}

std::unique_ptr<file> memory_file_system::create_new(const std::string& path) {
  if (files.count(path) != 0) return nullptr;
  std::unique_ptr<file> f = create(path);
  if (f) fresh.insert(path);
  return f;
}

bool memory_file_system::rename(const std::string& from,
                                const std::string& to) {
  auto it = files.find(from);
  if (it == files.end() || to.empty() ||
      to.find_first_of("/\\") != std::string::npos)
    return false;
  // The pointer is held before the erase, which would otherwise drop the map's share of the bytes;
  // erasing before storing also keeps the file when both names are equal.
  std::shared_ptr<bytes> data = it->second;
  files.erase(it);
  files[to] = std::move(data);
  fresh.erase(from);
  fresh.erase(to);
  return true;
}

bool memory_file_system::remove(const std::string& path) {
  fresh.erase(path);
  return files.erase(path) != 0;
}

std::optional<entry_kind> memory_file_system::kind(const std::string& path) {
  if (path.empty() || path == ".") return entry_kind::directory;
  if (files.count(path) != 0) return entry_kind::regular;
  return std::nullopt;
}

std::optional<file_identity> memory_file_system::identity(
    const std::string& path) {
  auto it = files.find(path);
  if (it == files.end()) return std::nullopt;
  return identity_of(it->second);
}

std::optional<std::vector<directory_entry>> memory_file_system::list_directory(
    const std::string& dir) {
  // Nullopt means no such directory; an empty file system gives an empty list instead.
  if (!dir.empty() && dir != "." && dir != "./") return std::nullopt;
  std::vector<directory_entry> entries;
  for (const auto& [name, data] : files)
    entries.push_back({name, entry_kind::regular});
  return entries;
}

}  // namespace qx::fuzzing
