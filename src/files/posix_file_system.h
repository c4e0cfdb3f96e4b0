#pragma once

#include "files/file_system.h"

namespace qx {

/// The file services on POSIX system calls.
class posix_file_system final : public file_system {
 public:
  std::unique_ptr<file> open_read(const std::string& path) override;
  std::unique_ptr<file> open_read_unfollowed(const std::string& path) override;
  std::unique_ptr<file> create(const std::string& path) override;
  std::unique_ptr<file> create_new(const std::string& path) override;
  /// On Linux an unnamed file (O_TMPFILE) in path's directory, named by
  /// linkat at keep; a kill before that leaves nothing.
  std::unique_ptr<file> create_transient(const std::string& path) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool remove(const std::string& path) override;
  bool sync_directory(const std::string& dir) override;
  std::optional<entry_kind> kind(const std::string& path) override;
  std::optional<file_identity> identity(const std::string& path) override;
  std::optional<std::vector<directory_entry>> list_directory(
      const std::string& dir) override;
};

}  // namespace qx
