#pragma once

#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "files/file_system.h"

namespace qx::testing {

/// Every operation of the file services: first those of the file system,
/// then those of an open file.
enum class op {
  open_read,
  open_read_unfollowed,
  create,
  create_new,
  create_transient,
  rename,
  remove,
  sync_directory,
  kind,
  identity,
  list_directory,
  read,
  write,
  write_at,
  size,
  sync,
  start_write_back,
  reserve,
  modification_time,
  set_modification_time,
  file_identity,
  lock,
  try_lock,
  unlinked,
  keep,
  close,
};

const char* op_name(op o);

class faulty_file;

/// A set of operation kinds.
class op_set {
 public:
  constexpr op_set() = default;
  constexpr op_set(std::initializer_list<op> ops) {
    for (op o : ops) bits_ |= bit(o);
  }
  static constexpr op_set all() {
    op_set s;
    s.bits_ = bit(op::close) * 2 - 1;
    return s;
  }
  constexpr bool has(op o) const { return (bits_ & bit(o)) != 0; }

 private:
  static constexpr std::uint32_t bit(op o) {
    return std::uint32_t{1} << static_cast<int>(o);
  }
  std::uint32_t bits_ = 0;
};

/// One operation as it was asked for. An operation on an open file carries
/// the path the file was opened under; a rename carries both paths, and a
/// keep the name given in to.
struct op_record {
  op kind;
  std::string path;
  std::string to;
  bool failed;  // made to fail, or failed by itself
};

/// Wraps a file system (normally native_file_system), logs every operation
/// on it and on the files it hands out, and makes chosen ones fail. A
/// failing operation is not passed on, except close, which releases the
/// file and then reports the failure. The files handed out must not
/// outlive this object. Threads may use it at once: their operations are
/// passed on and logged one at a time.
class faulty_file_system final : public file_system {
 public:
  explicit faulty_file_system(file_system& inner) : inner_(inner) {}

  /// Makes the n-th operation (counting from 1, from now on) of the kinds
  /// in ops fail with errno = error; every other one passes.
  void fail_nth(op_set ops, int n, int error = EIO);
  /// Like fail_nth, but the n-th and every later one of them fails.
  void fail_from_nth(op_set ops, int n, int error = EIO);
  /// A disk that holds only budget more bytes: the write or write_at that
  /// goes beyond stores what still fits and fails with errno = error, and so
  /// does every later one.
  void set_write_budget(std::int64_t budget, int error = ENOSPC);
  /// Lets every operation pass again; the log stays.
  void heal();

  const std::vector<op_record>& log() const { return log_; }
  /// How many operations of the kinds in ops were asked for.
  int count(op_set ops) const;
  void clear_log() { log_.clear(); }

  std::unique_ptr<file> open_read(const std::string& path) override;
  std::unique_ptr<file> open_read_unfollowed(const std::string& path) override;
  std::unique_ptr<file> create(const std::string& path) override;
  std::unique_ptr<file> create_new(const std::string& path) override;
  std::unique_ptr<file> create_transient(const std::string& path) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool remove(const std::string& path) override;
  bool sync_directory(const std::string& dir) override;
  std::optional<entry_kind> kind(const std::string& path) override;
  std::optional<file_identity> identity(const std::string& path) override;
  std::optional<std::vector<directory_entry>> list_directory(
      const std::string& dir) override;

 private:
  friend class faulty_file;

  /// Logs an operation and tells whether it is to fail; errno is set then.
  bool should_fail(op kind, const std::string& path,
                   const std::string& to = "");
  /// How many of n bytes a write may still store; sets errno when fewer.
  std::size_t write_allowance(std::size_t n);
  /// Marks the last logged operation as failed, when it failed by itself.
  void mark_failed() { log_.back().failed = true; }
  std::unique_ptr<file> wrap(std::unique_ptr<file> f, const std::string& path);

  file_system& inner_;
  op_set fault_ops_;
  int fault_countdown_ = 0;  // 0: no fault armed
  bool fault_sticks_ = false;
  int fault_error_ = EIO;
  std::int64_t write_budget_ = -1;  // -1: no limit
  int budget_error_ = ENOSPC;
  std::vector<op_record> log_;
  std::mutex mutex_;
};

}  // namespace qx::testing
