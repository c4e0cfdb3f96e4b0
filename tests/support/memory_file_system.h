#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"

namespace qx::testing {

using bytes = std::vector<unsigned char>;

/// What a name of a memory_file_system holds: the bytes and the
/// modification time, shared by the name and every open file of it. Where
/// it lives is its identity.
struct memory_content {
  bytes data;
  std::int64_t modification_time = 952689600;  // 2000-03-10 12:00:00 UTC
  /// What size() reports in place of the data's length, when set: a file
  /// that holds more or less than its size says (one of /proc, of size 0;
  /// one that grows or is cut short while it is read).
  std::optional<std::int64_t> stated_size;
};

/// An open file over bytes in memory. Failures set errno as the system
/// does: EBADF for a write to a file opened for reading and for any call
/// after close, EINVAL for a negative offset.
class memory_file final : public file {
 public:
  /// An open file of content; writable tells whether it was opened for
  /// writing too.
  memory_file(std::shared_ptr<memory_content> content, bool writable)
      : content_(std::move(content)), writable_(writable) {}

  std::int64_t read_at(std::int64_t offset, void* out, std::size_t n) override;
  bool write(const void* in, std::size_t n) override;
  bool write_at(std::int64_t offset, const void* in, std::size_t n) override;
  std::int64_t size() override;
  bool sync() override;
  std::optional<std::int64_t> modification_time() override;
  bool set_modification_time(std::int64_t seconds) override;
  std::optional<file_identity> identity() override;
  bool lock() override;
  bool try_lock() override;
  bool close() override;

 private:
  /// Whether the file is open, and, when write is true, open for writing;
  /// sets errno when not.
  bool usable(bool write);

  std::shared_ptr<memory_content> content_;
  bool writable_;
  bool open_ = true;
  std::int64_t pos_ = 0;
};

/// A flat file system in memory: one directory ("" or "."), no
/// sub-directories, so that a command line can name any path and reach
/// nothing real. A name with "/" or "\" in it names nothing (ENOENT), one
/// longer than 255 bytes is too long (ENAMETOOLONG); a missing name is
/// ENOENT, and create_new over one that exists EEXIST. It has no unnamed
/// files (create_transient is refused, as on a FAT stick), so that outputs
/// are written under their temporary names, claimed, and every lock is free
/// at once: one run uses it at a time. Threads may use it
/// at once, as a split's threads do: the names change one call at a time,
/// and each thread writes files of its own.
class memory_file_system final : public file_system {
 public:
  /// Every name and what it holds; for setting up and checking while no
  /// run uses the file system.
  std::map<std::string, std::shared_ptr<memory_content>> files;
  /// Names made by create_new and neither renamed nor removed since: the
  /// temporary files of outputs not finished.
  std::set<std::string> fresh;

  /// Puts a file of these bytes under name, replacing what was there.
  std::shared_ptr<memory_content> put(const std::string& name,
                                      std::string_view data);
  /// The bytes under name; nullopt when nothing is there.
  std::optional<std::string> contents(const std::string& name) const;

  std::unique_ptr<file> open_read(const std::string& path) override;
  /// There are no links here: as open_read.
  std::unique_ptr<file> open_read_unfollowed(const std::string& path) override;
  std::unique_ptr<file> create(const std::string& path) override;
  std::unique_ptr<file> create_new(const std::string& path) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool remove(const std::string& path) override;
  bool sync_directory(const std::string& dir) override;
  std::optional<entry_kind> kind(const std::string& path) override;
  std::optional<file_identity> identity(const std::string& path) override;
  std::optional<std::vector<directory_entry>> list_directory(
      const std::string& dir) override;

 private:
  /// What path holds, nullptr (errno set) when nothing; mutex_ held.
  std::shared_ptr<memory_content> find(const std::string& path);

  mutable std::mutex mutex_;
};

}  // namespace qx::testing
