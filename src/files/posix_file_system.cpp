#include "files/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace qx {
namespace {

// Offsets and times are 64 bits wide in the interface; a 32-bit build gets
// the same from the C library by _FILE_OFFSET_BITS and _TIME_BITS (set in
// CMakeLists.txt), so nothing here narrows them.
static_assert(sizeof(off_t) == 8, "64-bit file offsets");
static_assert(sizeof(time_t) == 8, "64-bit times");

file_identity identity_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev),
          static_cast<std::uint64_t>(st.st_ino)};
}

class posix_file final : public file {
 public:
  /// unnamed: made by O_TMPFILE, and given a name only by keep.
  explicit posix_file(int fd, bool unnamed = false)
      : fd_(fd), unnamed_(unnamed) {}
  ~posix_file() override {
    if (fd_ >= 0) ::close(fd_);
  }

  std::int64_t read_at(std::int64_t offset, void* data,
                       std::size_t n) override {
    for (;;) {
      ssize_t got = ::pread(fd_, data, n, offset);
      if (got >= 0) return got;
      if (errno != EINTR) return -1;
    }
  }

  bool write(const void* data, std::size_t n) override {
    auto* p = static_cast<const char*>(data);
    while (n > 0) {
      ssize_t put = ::write(fd_, p, n);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      p += put;
      n -= static_cast<std::size_t>(put);
    }
    return true;
  }

  bool write_at(std::int64_t offset, const void* data, std::size_t n) override {
    auto* p = static_cast<const char*>(data);
    while (n > 0) {
      ssize_t put = ::pwrite(fd_, p, n, offset);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      p += put;
      n -= static_cast<std::size_t>(put);
      offset += put;
    }
    return true;
  }

  std::int64_t size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
  }

  bool sync() override { return ::fsync(fd_) == 0; }

  bool reserve(std::int64_t length) override {
#if defined(__linux__)
    return ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, length) == 0;
#else
    (void)length;
    return true;
#endif
  }

  bool start_write_back(std::int64_t offset, std::int64_t length) override {
#if defined(__linux__)
    return ::sync_file_range(fd_, offset, length, SYNC_FILE_RANGE_WRITE) == 0;
#else
    (void)offset;
    (void)length;
    return true;
#endif
  }

  std::optional<std::int64_t> modification_time() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return std::nullopt;
    return st.st_mtim.tv_sec;
  }

  bool set_modification_time(std::int64_t seconds) override {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = 0;
    return ::futimens(fd_, times) == 0;
  }

  std::optional<file_identity> identity() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return std::nullopt;
    return identity_of(st);
  }

  bool lock() override {
    for (;;) {
      if (::flock(fd_, LOCK_EX) == 0) return true;
      if (errno != EINTR) return false;
    }
  }

  bool unlinked() override {
    struct stat st;
    return ::fstat(fd_, &st) == 0 && st.st_nlink == 0;
  }

  bool try_lock() override {
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
      if (errno != EINTR) return false;
    }
  }

  bool keep(const std::string& path) override {
    if (!unnamed_) {
      errno = EINVAL;
      return false;
    }
#if defined(__linux__)
    // The file is reached through its entry in /proc, which needs no
    // privilege (AT_EMPTY_PATH would need CAP_DAC_READ_SEARCH); linkat
    // never replaces what path names.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(),
                 AT_SYMLINK_FOLLOW) != 0)
      return false;
    unnamed_ = false;
    return true;
#else
    (void)path;
    errno = EINVAL;
    return false;
#endif
  }

  bool close() override {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
  bool unnamed_;
};

entry_kind kind_of(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return entry_kind::regular;
  if (S_ISDIR(st.st_mode)) return entry_kind::directory;
  return entry_kind::other;
}

std::unique_ptr<file> open_with(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  return std::make_unique<posix_file>(fd);
}

// Opens an ordinary file for reading, without waiting: a FIFO put where a
// file was looked up would block open until someone writes to it. What was
// opened decides.
std::unique_ptr<file> open_ordinary(const std::string& path, int extra) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extra);
  if (fd < 0) return nullptr;
  struct stat st;
  int error = 0;
  if (::fstat(fd, &st) != 0)
    error = errno;
  else if (S_ISDIR(st.st_mode))
    error = EISDIR;
  else if (!S_ISREG(st.st_mode))
    error = EINVAL;
  else if (int flags = ::fcntl(fd, F_GETFL);
           flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    error = errno;
  if (error != 0) {
    ::close(fd);
    errno = error;
    return nullptr;
  }
  // Reads mostly go onwards through a file: a combine's through each part,
  // each thread of a split through the stretch of the source it copies.
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return std::make_unique<posix_file>(fd);
}

}  // namespace

std::unique_ptr<file> posix_file_system::open_read(const std::string& path) {
  return open_ordinary(path, 0);
}

std::unique_ptr<file> posix_file_system::open_read_unfollowed(
    const std::string& path) {
  return open_ordinary(path, O_NOFOLLOW);
}

std::unique_ptr<file> posix_file_system::create(const std::string& path) {
  return open_with(path, O_RDWR | O_CREAT | O_TRUNC);
}

std::unique_ptr<file> posix_file_system::create_new(const std::string& path) {
  return open_with(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW);
}

std::unique_ptr<file> posix_file_system::create_transient(
    const std::string& path) {
#if defined(__linux__) && defined(O_TMPFILE)
  // The name is only meant, not taken; what has it now (a link as well)
  // counts as taken, as for create_new.
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {
    errno = EEXIST;
    return nullptr;
  }
  if (errno != ENOENT) return nullptr;
  const std::size_t slash = path.rfind('/');
  const std::string dir =
      slash == std::string::npos ? "." : path.substr(0, slash + 1);
  // A file system without unnamed files refuses with EOPNOTSUPP, a kernel
  // that does not know them with EISDIR or EINVAL.
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  // Without /proc the file could never be given its name.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::access(self.c_str(), F_OK) != 0) {
    ::close(fd);
    errno = EOPNOTSUPP;
    return nullptr;
  }
  return std::make_unique<posix_file>(fd, true);
#else
  (void)path;
  errno = EOPNOTSUPP;
  return nullptr;
#endif
}

bool posix_file_system::rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool posix_file_system::remove(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

bool posix_file_system::sync_directory(const std::string& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  int error = errno;
  // A file system that cannot sync a directory has nothing more to give.
  if (!ok && (error == EINVAL || error == ENOTSUP)) ok = true;
  ::close(fd);
  errno = error;
  return ok;
}

std::optional<entry_kind> posix_file_system::kind(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return kind_of(st);
}

std::optional<file_identity> posix_file_system::identity(
    const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return identity_of(st);
}

std::optional<std::vector<directory_entry>> posix_file_system::list_directory(
    const std::string& dir) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::vector<directory_entry> entries;
  for (;;) {
    errno = 0;  // readdir tells its end from an error only by errno
    struct dirent* e = ::readdir(d);
    if (e == nullptr) break;
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    entry_kind k = entry_kind::other;  // so is a dangling link
    if (::fstatat(::dirfd(d), e->d_name, &st, 0) == 0) k = kind_of(st);
    entries.push_back({std::move(name), k});
  }
  int error = errno;
  ::closedir(d);
  if (error != 0) {
    errno = error;
    return std::nullopt;
  }
  return entries;
}

}  // namespace qx
