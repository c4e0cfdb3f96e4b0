#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "files/file_system.h"

namespace qx::fuzzing {

using bytes = std::vector<unsigned char>;

/// An open file over bytes in memory: what a fuzz target reads parts from.
class memory_file final : public file {
 public:
  explicit memory_file(std::shared_ptr<bytes> data) : data_(std::move(data)) {}

  std::int64_t read_at(std::int64_t offset, void* out, std::size_t n) override;
  bool write(const void* in, std::size_t n) override;
  bool write_at(std::int64_t offset, const void* in, std::size_t n) override;
  std::int64_t size() override;
  bool sync() override { return true; }
  std::optional<std::int64_t> modification_time() override { return mtime_; }
  bool set_modification_time(std::int64_t seconds) override;
  std::optional<file_identity> identity() override;
  bool lock() override { return true; }
  bool close() override { return true; }

 private:
  std::shared_ptr<bytes> data_;
  std::int64_t pos_ = 0;
  std::int64_t mtime_ = 952689600;
};

/// A flat file system in memory: one directory (""), no sub-directories,
/// so that a fuzzed command line can name any path and reach nothing real.
class memory_file_system final : public file_system {
 public:
  std::map<std::string, std::shared_ptr<bytes>> files;
  /// Names made by create_new and neither renamed nor removed since: the
  /// temporary files of outputs not finished.
  std::set<std::string> fresh;

  std::unique_ptr<file> open_read(const std::string& path) override;
  std::unique_ptr<file> create(const std::string& path) override;
  std::unique_ptr<file> create_new(const std::string& path) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool remove(const std::string& path) override;
  bool sync_directory(const std::string&) override { return true; }
  std::optional<entry_kind> kind(const std::string& path) override;
  std::optional<file_identity> identity(const std::string& path) override;
  std::optional<std::vector<directory_entry>> list_directory(
      const std::string& dir) override;
};

}  // namespace qx::fuzzing
