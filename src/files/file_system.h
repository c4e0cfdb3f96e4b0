#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

/// What tells one file from another whatever name or link reaches it: the
/// device and the file's number on it (inode; volume and file index on
/// Windows).
struct file_identity {
  std::uint64_t device = 0;
  std::uint64_t number = 0;
  friend bool operator==(const file_identity&, const file_identity&) = default;
};

/// An open file. Operations report failure through their result and never
/// throw; a failed operation leaves errno as the system set it.
class file {
 public:
  virtual ~file() = default;

  /// Reads up to n bytes at offset: the count read, 0 at or past the end of
  /// the file, -1 on error. Several threads may read one file at once.
  virtual std::int64_t read_at(std::int64_t offset, void* data,
                               std::size_t n) = 0;
  /// Writes all n bytes behind those written before; a short write is a
  /// failure.
  virtual bool write(const void* data, std::size_t n) = 0;
  /// Writes n bytes at offset without moving the current position.
  virtual bool write_at(std::int64_t offset, const void* data,
                        std::size_t n) = 0;
  /// The file's length in bytes, -1 on error.
  virtual std::int64_t size() = 0;
  /// Flushes the file's data to the disk.
  virtual bool sync() = 0;
  /// Starts writing the length bytes at offset back to the disk and returns
  /// without waiting for them, so that a later sync finds less to do. Only
  /// a head start: nothing is promised until sync succeeds, and a file that
  /// cannot do it does nothing. False when the system refused.
  virtual bool start_write_back(std::int64_t /*offset*/,
                                std::int64_t /*length*/) {
    return true;
  }
  /// Sets aside room on the disk for the file's first length bytes without
  /// changing its length, so that the writes that fill them later find it
  /// there. Only a head start: a write still reports a full disk, and a
  /// file that cannot do it does nothing. False when the system refused.
  virtual bool reserve(std::int64_t /*length*/) { return true; }
  /// The modification time in seconds since the epoch.
  virtual std::optional<std::int64_t> modification_time() = 0;
  virtual bool set_modification_time(std::int64_t seconds) = 0;
  /// The identity of the open file; nullopt on error.
  virtual std::optional<file_identity> identity() = 0;
  /// Waits until this file's exclusive advisory lock is held, the one that
  /// another run asks for the same way; it is held until the file is
  /// closed. False when the file cannot be locked.
  virtual bool lock() = 0;
  /// Takes that lock only when it is free at once; false (errno
  /// EWOULDBLOCK) while another holds it, and when it cannot be taken.
  virtual bool try_lock() = 0;
  /// Whether the open file has lost every name it had: removed while it
  /// was open, or on Windows marked to go once the last handle to it
  /// closes, its name still showing until then. False when it cannot be
  /// told.
  virtual bool unlinked() { return false; }
  /// Keeps a file made by file_system::create_transient, under path: from
  /// now on it stays when it is closed. A file without a name is given
  /// path, which is never replaced (EEXIST when anything has that name); a
  /// file made under a name is kept under that one only (EINVAL for
  /// another). Any other file: EINVAL.
  virtual bool keep(const std::string& /*path*/) {
    errno = EINVAL;
    return false;
  }
  /// Closes the file, reporting an error the system kept back until now.
  /// Destroying an open file closes it silently.
  virtual bool close() = 0;
};

enum class entry_kind { regular, directory, other };

/// What a name is on a platform: bytes, each one a character (POSIX), or
/// UTF-8 text, whose characters may take several bytes (Windows, where the
/// file services turn it into the system's wide names).
enum class name_text { bytes, utf8 };

struct directory_entry {
  std::string name;
  entry_kind kind;
};

/// The file services the program takes from the platform. Abstract so that
/// tests can make any operation fail; native_file_system (the POSIX or the
/// Win32 one) is the real one.
class file_system {
 public:
  virtual ~file_system() = default;

  /// Opens an ordinary file for reading; anything else (a directory, a
  /// FIFO, a device) is refused, without waiting for it.
  virtual std::unique_ptr<file> open_read(const std::string& path) = 0;
  /// Opens the ordinary file that path itself names for reading, as
  /// open_read does, but a link there is refused (ELOOP), not followed.
  virtual std::unique_ptr<file> open_read_unfollowed(
      const std::string& path) = 0;
  /// Opens path for reading and writing, creating it or emptying it first.
  virtual std::unique_ptr<file> create(const std::string& path) = 0;
  /// Creates a new file for reading and writing; fails (errno EEXIST) when
  /// anything of that name exists, a link included, which is not followed.
  virtual std::unique_ptr<file> create_new(const std::string& path) = 0;
  /// Creates a new file for reading and writing, meant to be named path,
  /// that goes again when it is closed, also when the process is killed,
  /// unless it was kept first (file::keep). Where the system can, it has no
  /// name at all until then (path only gives its directory); elsewhere it
  /// is made under path as create_new makes a file. Either way it fails
  /// with EEXIST when anything has the name path now, and no other open
  /// reaches it by a name. Where the file system cannot make such a file,
  /// nullptr with errno EOPNOTSUPP, EISDIR or EINVAL: create_new is left.
  virtual std::unique_ptr<file> create_transient(const std::string& /*path*/) {
    errno = EOPNOTSUPP;
    return nullptr;
  }
  /// Renames from to to, replacing a file that to names.
  virtual bool rename(const std::string& from, const std::string& to) = 0;
  virtual bool remove(const std::string& path) = 0;
  /// Makes the directory's entries (a rename, a new file) durable.
  virtual bool sync_directory(const std::string& dir) = 0;
  /// What path names, following links; nullopt when nothing is there.
  virtual std::optional<entry_kind> kind(const std::string& path) = 0;
  /// The identity of what path names, following links; nullopt when
  /// nothing is there or it cannot be told.
  virtual std::optional<file_identity> identity(const std::string& path) = 0;
  /// The entries of dir ("" is the current directory), without "." and
  /// "..", in no particular order; nullopt when dir cannot be read.
  virtual std::optional<std::vector<directory_entry>> list_directory(
      const std::string& dir) = 0;

  /// The name that the bytes a part header carries for its file give here;
  /// by default the bytes as they are.
  virtual std::string name_from_header(std::string_view bytes) const {
    return std::string(bytes);
  }
  /// The bytes a part header carries for a name formed here, which
  /// name_from_header reads back as that name; by default the name's bytes.
  virtual std::string name_for_header(std::string_view name) const {
    return std::string(name);
  }
  /// What the names of this file system are; by default bytes.
  virtual name_text names() const { return name_text::bytes; }
  /// A file name (without its directory) as a file here can have it; by
  /// default the name itself.
  virtual std::string holdable_name(std::string_view name) const {
    return std::string(name);
  }
};

}  // namespace qx
