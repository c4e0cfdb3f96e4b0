#pragma once

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "files/file_system.h"

namespace qx::testing {

/// A file that passes every call to the file it wraps: the base of test
/// files that change one answer.
class forwarding_file : public file {
 public:
  explicit forwarding_file(std::unique_ptr<file> inner)
      : inner_(std::move(inner)) {}

  std::int64_t read_at(std::int64_t offset, void* data,
                       std::size_t n) override {
    return inner_->read_at(offset, data, n);
  }
  bool write(const void* data, std::size_t n) override {
    return inner_->write(data, n);
  }
  bool write_at(std::int64_t offset, const void* data, std::size_t n) override {
    return inner_->write_at(offset, data, n);
  }
  std::int64_t size() override { return inner_->size(); }
  bool sync() override { return inner_->sync(); }
  bool start_write_back(std::int64_t offset, std::int64_t length) override {
    return inner_->start_write_back(offset, length);
  }
  bool reserve(std::int64_t length) override { return inner_->reserve(length); }
  std::optional<std::int64_t> modification_time() override {
    return inner_->modification_time();
  }
  bool set_modification_time(std::int64_t seconds) override {
    return inner_->set_modification_time(seconds);
  }
  std::optional<file_identity> identity() override {
    return inner_->identity();
  }
  bool lock() override { return inner_->lock(); }
  bool try_lock() override { return inner_->try_lock(); }
  bool unlinked() override { return inner_->unlinked(); }
  bool keep(const std::string& path) override { return inner_->keep(path); }
  bool close() override { return inner_->close(); }

 private:
  std::unique_ptr<file> inner_;
};

/// A file system that passes every call to the one it wraps: the base of
/// test file systems that change one answer.
class forwarding_file_system : public file_system {
 public:
  explicit forwarding_file_system(file_system& inner) : inner_(inner) {}

  std::unique_ptr<file> open_read(const std::string& path) override {
    return inner_.open_read(path);
  }
  std::unique_ptr<file> open_read_unfollowed(const std::string& path) override {
    return inner_.open_read_unfollowed(path);
  }
  std::unique_ptr<file> create(const std::string& path) override {
    return inner_.create(path);
  }
  std::unique_ptr<file> create_new(const std::string& path) override {
    return inner_.create_new(path);
  }
  std::unique_ptr<file> create_transient(const std::string& path) override {
    return inner_.create_transient(path);
  }
  bool rename(const std::string& from, const std::string& to) override {
    return inner_.rename(from, to);
  }
  bool remove(const std::string& path) override { return inner_.remove(path); }
  bool sync_directory(const std::string& dir) override {
    return inner_.sync_directory(dir);
  }
  std::optional<entry_kind> kind(const std::string& path) override {
    return inner_.kind(path);
  }
  std::optional<file_identity> identity(const std::string& path) override {
    return inner_.identity(path);
  }
  std::optional<std::vector<directory_entry>> list_directory(
      const std::string& dir) override {
    return inner_.list_directory(dir);
  }

 private:
  file_system& inner_;
};

/// A file system whose every open file is the one the file system it wraps
/// gives, wrapped by wrap: the base of test file systems that watch or slow
/// down what open files do.
class wrapping_file_system : public forwarding_file_system {
 public:
  using wrapper = std::function<std::unique_ptr<file>(std::unique_ptr<file>)>;
  wrapping_file_system(file_system& inner, wrapper wrap)
      : forwarding_file_system(inner), wrap_(std::move(wrap)) {}

  std::unique_ptr<file> open_read(const std::string& path) override {
    return wrapped(forwarding_file_system::open_read(path));
  }
  std::unique_ptr<file> open_read_unfollowed(const std::string& path) override {
    return wrapped(forwarding_file_system::open_read_unfollowed(path));
  }
  std::unique_ptr<file> create(const std::string& path) override {
    return wrapped(forwarding_file_system::create(path));
  }
  std::unique_ptr<file> create_new(const std::string& path) override {
    return wrapped(forwarding_file_system::create_new(path));
  }
  std::unique_ptr<file> create_transient(const std::string& path) override {
    return wrapped(forwarding_file_system::create_transient(path));
  }

 private:
  std::unique_ptr<file> wrapped(std::unique_ptr<file> f) {
    if (!f) return f;
    return wrap_(std::move(f));
  }
  wrapper wrap_;
};

/// The file system it wraps without unnamed files, as a FAT stick or some
/// network file systems are: create_transient is refused.
class without_unnamed_files final : public forwarding_file_system {
 public:
  using forwarding_file_system::forwarding_file_system;
  std::unique_ptr<file> create_transient(const std::string&) override {
    errno = EOPNOTSUPP;
    return nullptr;
  }
};

}  // namespace qx::testing
