#pragma once

#include "files/file_system.h"

namespace qx {

/// The file services on the wide-character Win32 API. Names are UTF-8 on
/// this side and converted at each call; a long one (beyond MAX_PATH) is
/// made absolute and given the \\?\ prefix. Files are opened sharing
/// reading, writing and deletion, so that a run can rename and remove what
/// it holds open itself.
class win32_file_system final : public file_system {
 public:
  std::unique_ptr<file> open_read(const std::string& path) override;
  std::unique_ptr<file> open_read_unfollowed(const std::string& path) override;
  std::unique_ptr<file> create(const std::string& path) override;
  std::unique_ptr<file> create_new(const std::string& path) override;
  /// Made under path and marked for deletion on close (its disposition),
  /// which keep clears: a killed process's file goes with its handle.
  std::unique_ptr<file> create_transient(const std::string& path) override;
  /// Replaces to and writes the change through to the disk before it
  /// returns (MOVEFILE_WRITE_THROUGH).
  bool rename(const std::string& from, const std::string& to) override;
  bool remove(const std::string& path) override;
  /// Windows has no directory to flush: a rename here is written through
  /// already, and a new file's entry is made durable with its data by
  /// FlushFileBuffers. Always true.
  bool sync_directory(const std::string& dir) override;
  std::optional<entry_kind> kind(const std::string& path) override;
  std::optional<file_identity> identity(const std::string& path) override;
  std::optional<std::vector<directory_entry>> list_directory(
      const std::string& dir) override;
  /// A header's name that is not UTF-8 was written by DOS, in code page
  /// 850: so old German part sets come back with their umlauts.
  std::string name_from_header(std::string_view bytes) const override;
  /// A name goes into a header in code page 850 where DOS can read it so,
  /// else as UTF-8 (cp850_or_utf8).
  std::string name_for_header(std::string_view name) const override;
  /// Names here are UTF-8 text, reduced to 8.3 form by characters.
  name_text names() const override { return name_text::utf8; }
  /// A name that Windows takes for a device gets "_" before it: "_aux.c".
  std::string holdable_name(std::string_view name) const override;
};

}  // namespace qx
