/*
 * Passes file operations on to an inner file system, logs them and makes chosen ones fail. A call
 * takes the mutex and asks should_fail, which appends a record and decides; on a fault the call
 * returns its failure value with errno set, otherwise the inner object does the work. Files opened
 * here come back wrapped in faulty_file, which uses the same mutex, log, countdown and write
 * budget, so faults are counted across files and threads. The wrappers hold a reference to the
 * file system, which must therefore outlive them.
 */
#include "support/faulty_file_system.h"

#include <algorithm>
#include <iterator>

namespace qx::testing {

// The table is indexed by the enumerator's value, so its order must be that of op.
const char* op_name(op o) {
  static const char* const names[] = {
      "open_read",
      "open_read_unfollowed",
      "create",
      "create_new",
      "create_transient",
      "rename",
      "remove",
      "sync_directory",
      "kind",
      "identity",
      "list_directory",
      "read",
      "write",
      "write_at",
      "size",
      "sync",
      "start_write_back",
      "reserve",
      "modification_time",
      "set_modification_time",
      "file_identity",
      "lock",
      "try_lock",
      "unlinked",
      "keep",
      "close",
  };
  // Catches a missing or extra name, but not two names in the wrong order.
  static_assert(std::size(names) == static_cast<std::size_t>(op::close) + 1);
  return names[static_cast<int>(o)];
}

// The mutex stays held during the inner call too, lock() excepted, so the order of the log is the
// order in which the operations ran.
class faulty_file final : public file {
 public:
  faulty_file(faulty_file_system& files, std::unique_ptr<file> inner,
              std::string path)
      : files_(files), inner_(std::move(inner)), path_(std::move(path)) {}

  std::int64_t read_at(std::int64_t offset, void* data,
                       std::size_t n) override {
    std::lock_guard lock(files_.mutex_);
    // Asked before the inner file is touched, so an injected failure has no side effect on it.
    if (files_.should_fail(op::read, path_)) return -1;
    return checked(inner_->read_at(offset, data, n), std::int64_t{-1});
  }

  bool write(const void* data, std::size_t n) override {
    std::lock_guard lock(files_.mutex_);
    if (files_.should_fail(op::write, path_)) return false;
    // A write that the countdown lets through can still overrun the budget. Then its first bytes
    // are stored and the call fails, as on a disk that fills up.
    std::size_t allowed = files_.write_allowance(n);
    if (allowed < n) return store_part(data, allowed, 0, false);
    return checked(inner_->write(data, n), false);
  }

  bool write_at(std::int64_t offset, const void* data, std::size_t n) override {
    std::lock_guard lock(files_.mutex_);
    if (files_.should_fail(op::write_at, path_)) return false;
    std::size_t allowed = files_.write_allowance(n);
    if (allowed < n) return store_part(data, allowed, offset, true);
    return checked(inner_->write_at(offset, data, n), false);
  }

  std::int64_t size() override {
    std::lock_guard lock(files_.mutex_);
    if (files_.should_fail(op::size, path_)) return -1;
    return checked(inner_->size(), std::int64_t{-1});
  }

  bool sync() override {
    std::lock_guard lock(files_.mutex_);
    if (files_.should_fail(op::sync, path_)) return false;
    return checked(inner_->sync(), false);
  }

  bool start_write_back(std::int64_t offset, std::int64_t length) override {
    std::lock_guard lock(files_.mutex_);
    if (files_.should_fail(op::start_write_back, path_)) return false;
    return checked(inner_->start_write_back(offset, length), false);
  }

  bool reserve(std::int64_t length) override {
    std::lock_guard lock(files_.mutex_);
    if (files_.should_fail(op::reserve, path_)) return false;
    return checked(inner_->reserve(length), false);
  }

  std::optional<std::int64_t> modification_time() override {
    std::lock_guard lock(files_.mutex_);
    if (files_.should_fail(op::modification_time, path_)) return std::nullopt;
    std::optional<std::int64_t> t = inner_->modification_time();
    if (!t) files_.mark_failed();
    return t;
  }

  bool set_modification_time(std::int64_t seconds) override {
    std::lock_guard lock(files_.mutex_);
    if (files_.should_fail(op::set_modification_time, path_)) return false;
    return checked(inner_->set_modification_time(seconds), false);
  }

  std::optional<qx::file_identity> identity() override {
    std::lock_guard lock(files_.mutex_);
    if (files_.should_fail(op::file_identity, path_)) return std::nullopt;
    std::optional<qx::file_identity> id = inner_->identity();
    if (!id) files_.mark_failed();
    return id;
  }

  bool lock() override {
    std::size_t logged;
    {
      std::lock_guard lock(files_.mutex_);
      if (files_.should_fail(op::lock, path_)) return false;
      // An index, not a reference: while this thread waits, others may append to the log and move
      // its records. For the same reason a failure is marked at this index below, since the last
      // record may by then be another call's.
      logged = files_.log_.size() - 1;
    }
    // Waiting for the lock must not hold up the other threads' calls.
    bool ok = inner_->lock();
    if (!ok) {
      std::lock_guard lock(files_.mutex_);
      files_.log_[logged].failed = true;
    }
    return ok;
  }

  bool try_lock() override {
    std::lock_guard lock(files_.mutex_);
    if (files_.should_fail(op::try_lock, path_)) return false;
    // A lock held elsewhere is logged as a failed operation too, since the result is false.
    return checked(inner_->try_lock(), false);
  }

  // A question whose failure is the answer "cannot be told": false.
  bool unlinked() override {
    std::lock_guard lock(files_.mutex_);
    if (files_.should_fail(op::unlinked, path_)) return false;
    return inner_->unlinked();
  }

  bool keep(const std::string& path) override {
    std::lock_guard lock(files_.mutex_);
    if (files_.should_fail(op::keep, path_, path)) return false;
    return checked(inner_->keep(path), false);
  }

  bool close() override {
    std::lock_guard lock(files_.mutex_);
    if (files_.should_fail(op::close, path_)) {
      // The inner close may overwrite errno, so the injected error is put back after it.
      int error = errno;
      inner_->close();  // the file is released all the same
      errno = error;
      return false;
    }
    return checked(inner_->close(), false);
  }

 private:
  // Hands the result through unchanged and marks the call as failed when it equals the failure
  // value, so that real errors show in the log beside injected ones.
  template <typename T>
  T checked(T result, T failure) {
    if (result == failure) files_.mark_failed();
    return result;
  }

  // Stores the first n bytes of a write that overruns the budget, then
  // reports the failure that write_allowance prepared.
  bool store_part(const void* data, std::size_t n, std::int64_t offset,
                  bool at) {
    // write_allowance has already set errno; the partial write must not replace it. Whether that
    // write succeeds makes no difference to the result.
    int error = errno;
    if (n > 0) {
      if (at)
        inner_->write_at(offset, data, n);
      else
        inner_->write(data, n);
    }
    errno = error;
    return false;
  }

  faulty_file_system& files_;
  std::unique_ptr<file> inner_;
  // The path given at opening. A later keep or rename does not update it, so log records go on
  // naming the old one.
  std::string path_;
};

// Counting starts with the next matching call: n = 1 fails that one, and n = 0 arms nothing. The
// kinds in ops share one countdown.
void faulty_file_system::fail_nth(op_set ops, int n, int error) {
  std::lock_guard lock(mutex_);
  fault_ops_ = ops;
  fault_countdown_ = n;
  fault_sticks_ = false;
  fault_error_ = error;
}

void faulty_file_system::fail_from_nth(op_set ops, int n, int error) {
  fail_nth(ops, n, error);
  // Has to come after fail_nth, which clears the flag. Arm before the threads of a run start, as
  // the mutex is not held here.
  fault_sticks_ = true;
}

// The budget counts bytes of write and write_at together, over the files of this system. A
// negative value means no limit.
void faulty_file_system::set_write_budget(std::int64_t budget, int error) {
  std::lock_guard lock(mutex_);
  write_budget_ = budget;
  budget_error_ = error;
}

// The log is kept; clearing it is a separate step.
void faulty_file_system::heal() {
  std::lock_guard lock(mutex_);
  fault_countdown_ = 0;
  write_budget_ = -1;
}

// Counts failed calls as well. It takes no lock, so call it when the run's threads are done.
int faulty_file_system::count(op_set ops) const {
  return static_cast<int>(
      std::count_if(log_.begin(), log_.end(),
                    [&](const op_record& r) { return ops.has(r.kind); }));
}

// The caller holds mutex_. The record is added whether or not the call fails, which is what lets a
// faultless run be counted.
bool faulty_file_system::should_fail(op kind, const std::string& path,
                                     const std::string& to) {
  log_.push_back({kind, path, to, false});
  if (fault_countdown_ == 0 || !fault_ops_.has(kind)) return false;
  // With n = 3 the first two matching calls take the countdown to 2 and 1, and the third fails. A
  // sticky fault leaves it at 1, so later matching calls fail too; otherwise it drops to 0, which
  // means disarmed.
  if (fault_countdown_ > 1) {
    --fault_countdown_;
    return false;
  }
  if (!fault_sticks_) fault_countdown_ = 0;
  log_.back().failed = true;
  errno = fault_error_;
  return true;
}

// Returns how many of n bytes may be stored; less than n means the write must fail. With a budget
// of 100 and writes of 60 bytes, the first leaves 40, the second gets 40 and fails, and later ones
// get 0. Call it after should_fail under the same lock, since it marks the last record.
std::size_t faulty_file_system::write_allowance(std::size_t n) {
  if (write_budget_ < 0) return n;
  if (static_cast<std::uint64_t>(write_budget_) >= n) {
    write_budget_ -= static_cast<std::int64_t>(n);
    return n;
  }
  auto allowed = static_cast<std::size_t>(write_budget_);
  write_budget_ = 0;
  log_.back().failed = true;
  errno = budget_error_;
  return allowed;
}

// A null file from the inner system is a real failure and stays null, so callers see the same
// result as for an injected one.
std::unique_ptr<file> faulty_file_system::wrap(std::unique_ptr<file> f,
                                               const std::string& path) {
  if (!f) {
    mark_failed();
    return nullptr;
  }
  return std::make_unique<faulty_file>(*this, std::move(f), path);
}

std::unique_ptr<file> faulty_file_system::open_read(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (should_fail(op::open_read, path)) return nullptr;
  return wrap(inner_.open_read(path), path);
}

std::unique_ptr<file> faulty_file_system::open_read_unfollowed(
    const std::string& path) {
  std::lock_guard lock(mutex_);
  if (should_fail(op::open_read_unfollowed, path)) return nullptr;
  return wrap(inner_.open_read_unfollowed(path), path);
}

std::unique_ptr<file> faulty_file_system::create(const std::string& path) {
  std::lock_guard lock(mutex_);
  // Returns before the inner create, so an existing file keeps its content.
  if (should_fail(op::create, path)) return nullptr;
  return wrap(inner_.create(path), path);
}

std::unique_ptr<file> faulty_file_system::create_new(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (should_fail(op::create_new, path)) return nullptr;
  return wrap(inner_.create_new(path), path);
}

std::unique_ptr<file> faulty_file_system::create_transient(
    const std::string& path) {
  std::lock_guard lock(mutex_);
  if (should_fail(op::create_transient, path)) return nullptr;
  return wrap(inner_.create_transient(path), path);
}

bool faulty_file_system::rename(const std::string& from,
                                const std::string& to) {
  std::lock_guard lock(mutex_);
  // Both names go into the log record. After an injected failure the file still has its old name.
  if (should_fail(op::rename, from, to)) return false;
  bool ok = inner_.rename(from, to);
  if (!ok) mark_failed();
  return ok;
}

bool faulty_file_system::remove(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (should_fail(op::remove, path)) return false;
  bool ok = inner_.remove(path);
  if (!ok) mark_failed();
  return ok;
}

bool faulty_file_system::sync_directory(const std::string& dir) {
  std::lock_guard lock(mutex_);
  if (should_fail(op::sync_directory, dir)) return false;
  bool ok = inner_.sync_directory(dir);
  if (!ok) mark_failed();
  return ok;
}

std::optional<entry_kind> faulty_file_system::kind(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (should_fail(op::kind, path)) return std::nullopt;
  return inner_.kind(path);  // nothing there is an answer, not a failure
}

std::optional<file_identity> faulty_file_system::identity(
    const std::string& path) {
  std::lock_guard lock(mutex_);
  if (should_fail(op::identity, path)) return std::nullopt;
  return inner_.identity(path);  // nothing there is an answer, not a failure
}

std::optional<std::vector<directory_entry>> faulty_file_system::list_directory(
    const std::string& dir) {
  std::lock_guard lock(mutex_);
  if (should_fail(op::list_directory, dir)) return std::nullopt;
  auto entries = inner_.list_directory(dir);
  // An empty directory is a success; a missing list is the failure.
  if (!entries) mark_failed();
  return entries;
}

}  // namespace qx::testing
