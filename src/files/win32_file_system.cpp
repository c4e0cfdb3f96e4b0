#include "files/win32_file_system.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "files/code_page_850.h"
#include "files/device_names.h"
#include "files/win32_text.h"

namespace qx {
namespace {

// Seconds from 1601-01-01, where FILETIME counts from, to 1970-01-01.
constexpr std::int64_t epoch_offset = 11644473600;
constexpr std::int64_t ticks_per_second = 10000000;  // of 100 ns

// Sets errno from the last Win32 error; for a failed call's result.
void keep_error() {
  errno = errno_of_win32_error(GetLastError());
}

// The largest block one ReadFile or WriteFile call is given.
constexpr std::size_t largest_call = 1u << 30;

OVERLAPPED at_offset(std::int64_t offset) {
  OVERLAPPED where{};
  auto bits = static_cast<std::uint64_t>(offset);
  where.Offset = static_cast<DWORD>(bits & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(bits >> 32);
  return where;
}

file_identity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 |
              info.nFileIndexLow};
}

entry_kind kind_of(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DEVICE) return entry_kind::other;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return entry_kind::directory;
  return entry_kind::regular;
}

// Marks the file behind handle for deletion when its last handle closes,
// or clears that mark.
bool set_delete_on_close(HANDLE handle, bool on) {
  FILE_DISPOSITION_INFO info{};
  info.DeleteFile = on ? TRUE : FALSE;
  if (SetFileInformationByHandle(handle, FileDispositionInfo, &info,
                                 sizeof info))
    return true;
  keep_error();
  return false;
}

class win32_file final : public file {
 public:
  explicit win32_file(HANDLE handle) : handle_(handle) {}
  /// A file of create_transient, made under name and marked for deletion.
  win32_file(HANDLE handle, std::string name)
      : handle_(handle), transient_name_(std::move(name)) {}
  ~win32_file() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  // The handle is not opened for overlapped I/O: ReadFile and WriteFile
  // with an OVERLAPPED wait for their transfer at the offset it gives,
  // which several threads may do at once. They move the handle's own
  // position too, so write keeps its own.
  std::int64_t read_at(std::int64_t offset, void* data,
                       std::size_t n) override {
    OVERLAPPED where = at_offset(offset);
    DWORD got = 0;
    auto ask = static_cast<DWORD>(std::min(n, largest_call));
    if (ReadFile(handle_, data, ask, &got, &where)) return got;
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    keep_error();
    return -1;
  }

  bool write(const void* data, std::size_t n) override {
    if (!write_at(position_, data, n)) return false;
    position_ += static_cast<std::int64_t>(n);
    return true;
  }

  bool write_at(std::int64_t offset, const void* data, std::size_t n) override {
    auto* p = static_cast<const char*>(data);
    while (n > 0) {
      OVERLAPPED where = at_offset(offset);
      DWORD put = 0;
      auto ask = static_cast<DWORD>(std::min(n, largest_call));
      if (!WriteFile(handle_, p, ask, &put, &where)) {
        keep_error();
        return false;
      }
      if (put == 0) {
        errno = ENOSPC;
        return false;
      }
      p += put;
      n -= put;
      offset += put;
    }
    return true;
  }

  std::int64_t size() override {
    LARGE_INTEGER length;
    if (!GetFileSizeEx(handle_, &length)) {
      keep_error();
      return -1;
    }
    return length.QuadPart;
  }

  bool sync() override {
    if (FlushFileBuffers(handle_)) return true;
    keep_error();
    return false;
  }

  std::optional<std::int64_t> modification_time() override {
    FILETIME written;
    if (!GetFileTime(handle_, nullptr, nullptr, &written)) {
      keep_error();
      return std::nullopt;
    }
    auto ticks = static_cast<std::int64_t>(
        static_cast<std::uint64_t>(written.dwHighDateTime) << 32 |
        written.dwLowDateTime);
    return ticks / ticks_per_second - epoch_offset;
  }

  bool set_modification_time(std::int64_t seconds) override {
    std::int64_t since_1601 = seconds + epoch_offset;
    if (since_1601 < 0) {
      errno = EINVAL;
      return false;
    }
    auto ticks = static_cast<std::uint64_t>(since_1601 * ticks_per_second);
    FILETIME written;
    written.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    written.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    // The creation and access times stay.
    if (SetFileTime(handle_, nullptr, nullptr, &written)) return true;
    keep_error();
    return false;
  }

  std::optional<file_identity> identity() override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle_, &info)) {
      keep_error();
      return std::nullopt;
    }
    return identity_of(info);
  }

  bool unlinked() override {
    FILE_STANDARD_INFO info{};
    if (!GetFileInformationByHandleEx(handle_, FileStandardInfo, &info,
                                      sizeof info))
      return false;
    return info.DeletePending || info.NumberOfLinks == 0;
  }

  // Windows locks are mandatory for the bytes they cover: the lock is taken
  // on one byte far beyond any file's end, which no read touches, and which
  // another run asks for the same way.
  bool lock() override {
    OVERLAPPED where = at_offset(std::int64_t{0x7FFFFFFFFFFFFFFE});
    if (LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &where))
      return true;
    keep_error();
    return false;
  }

  bool try_lock() override {
    OVERLAPPED where = at_offset(std::int64_t{0x7FFFFFFFFFFFFFFE});
    if (LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                   0, 1, 0, &where))
      return true;
    keep_error();
    if (GetLastError() == ERROR_LOCK_VIOLATION ||
        GetLastError() == ERROR_IO_PENDING)
      errno = EWOULDBLOCK;
    return false;
  }

  // The file has its name already; keeping it only clears the mark that
  // would delete it on close.
  bool keep(const std::string& path) override {
    if (!transient_name_ || path != *transient_name_) {
      errno = EINVAL;
      return false;
    }
    if (!set_delete_on_close(handle_, false)) return false;
    transient_name_.reset();
    return true;
  }

  bool close() override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (CloseHandle(handle)) return true;
    keep_error();
    return false;
  }

 private:
  HANDLE handle_;
  std::int64_t position_ = 0;
  std::optional<std::string> transient_name_;  // until it is kept
};

constexpr DWORD share_all =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Whether one of the names along path is longer than a directory takes
// (255 UTF-16 characters on NTFS and FAT alike).
bool has_long_component(const std::wstring& path) {
  constexpr std::size_t longest = 255;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = path.find_first_of(L"\\/", start);
    std::size_t length =
        (end == std::wstring::npos ? path.size() : end) - start;
    if (length > longest) return true;
    if (end == std::wstring::npos) return false;
    start = end + 1;
  }
}

HANDLE open_handle(const std::string& path, DWORD access, DWORD disposition,
                   DWORD flags) {
  std::optional<std::wstring> name = win32_path_of(path);
  if (!name) return INVALID_HANDLE_VALUE;
  HANDLE handle = CreateFileW(name->c_str(), access, share_all, nullptr,
                              disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    keep_error();
    // A name too long for its directory is called an invalid one by
    // Windows, a missing one by wine; the callers take the length as a
    // reason to try a shorter name.
    DWORD error = GetLastError();
    if ((error == ERROR_INVALID_NAME || error == ERROR_FILE_NOT_FOUND ||
         error == ERROR_PATH_NOT_FOUND) &&
        has_long_component(*name))
      errno = ENAMETOOLONG;
  }
  return handle;
}

std::unique_ptr<file> file_of(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<win32_file>(handle);
}

}  // namespace

namespace {

// Opens an ordinary file for reading; flags adds to the usual ones.
std::unique_ptr<file> open_ordinary(win32_file_system& files,
                                    const std::string& path, DWORD flags) {
  HANDLE handle =
      open_handle(path, GENERIC_READ, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | flags);
  if (handle == INVALID_HANDLE_VALUE) {
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory is not opened at all.
    if (errno == EACCES && files.kind(path) == entry_kind::directory)
      errno = EISDIR;
    return nullptr;
  }
  // A console, a pipe or a printer is no file to read parts from.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    errno = EINVAL;
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(handle, &info)) {
    int error = 0;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      error = EISDIR;
    else if ((flags & FILE_FLAG_OPEN_REPARSE_POINT) &&
             (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      error = ELOOP;  // a link, opened as itself and not followed
    if (error != 0) {
      CloseHandle(handle);
      errno = error;
      return nullptr;
    }
  }
  return file_of(handle);
}

}  // namespace

std::unique_ptr<file> win32_file_system::open_read(const std::string& path) {
  return open_ordinary(*this, path, 0);
}

std::unique_ptr<file> win32_file_system::open_read_unfollowed(
    const std::string& path) {
  return open_ordinary(*this, path, FILE_FLAG_OPEN_REPARSE_POINT);
}

std::unique_ptr<file> win32_file_system::create(const std::string& path) {
  return file_of(open_handle(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL));
}

namespace {

// Whether anything has the name path, a file marked for deletion included,
// which every open refuses with ERROR_ACCESS_DENIED.
bool listed(const std::string& path) {
  std::optional<std::wstring> name = win32_path_of(path);
  if (!name) return false;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(name->c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

HANDLE create_new_handle(const std::string& path, DWORD access) {
  // CREATE_NEW fails on anything of that name, a link included.
  HANDLE handle = open_handle(path, access, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE && errno == EACCES && listed(path))
    errno = EEXIST;
  return handle;
}

}  // namespace

std::unique_ptr<file> win32_file_system::create_new(const std::string& path) {
  return file_of(create_new_handle(path, GENERIC_READ | GENERIC_WRITE));
}

std::unique_ptr<file> win32_file_system::create_transient(
    const std::string& path) {
  HANDLE handle =
      create_new_handle(path, GENERIC_READ | GENERIC_WRITE | DELETE);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  // Marked at once: when the process ends, killed or not, the system closes
  // the handle and the file goes.
  if (!set_delete_on_close(handle, true)) {
    std::optional<std::wstring> name = win32_path_of(path);
    CloseHandle(handle);
    if (name) DeleteFileW(name->c_str());
    errno = EOPNOTSUPP;
    return nullptr;
  }
  return std::make_unique<win32_file>(handle, path);
}

namespace {

// Renames over a file that is open elsewhere (with deletion shared, as this
// program opens its parts): the old name goes at once, as on POSIX, where
// MoveFileExW refuses. Windows 10 1809 and later do this on NTFS; on other
// systems and file systems the call fails, and the caller keeps the error
// MoveFileExW gave.
bool rename_replacing_open(const std::wstring& from, const std::wstring& to) {
  HANDLE handle =
      CreateFileW(from.c_str(), GENERIC_WRITE | DELETE, share_all, nullptr,
                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD full_length = GetFullPathNameW(to.c_str(), 0, nullptr, nullptr);
  std::wstring full(full_length, L'\0');
  full.resize(GetFullPathNameW(to.c_str(), full_length, full.data(), nullptr));
  std::vector<unsigned char> block(sizeof(FILE_RENAME_INFO) +
                                   full.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(block.data());
  constexpr DWORD replace_if_exists = 0x1;  // FILE_RENAME_FLAG_...
  constexpr DWORD posix_semantics = 0x2;
  info->Flags = replace_if_exists | posix_semantics;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(full.size() * sizeof(wchar_t));
  std::copy(full.begin(), full.end(), info->FileName);
  // FileRenameInfoEx, which older headers do not name.
  constexpr auto rename_ex = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
  bool ok = SetFileInformationByHandle(handle, rename_ex, info,
                                       static_cast<DWORD>(block.size()));
  // The data is on the disk already; the flush takes the file's new entry
  // along as far as the file system lets it.
  if (ok) FlushFileBuffers(handle);
  CloseHandle(handle);
  return ok;
}

}  // namespace

bool win32_file_system::rename(const std::string& from, const std::string& to) {
  std::optional<std::wstring> old_name = win32_path_of(from);
  std::optional<std::wstring> new_name = win32_path_of(to);
  if (!old_name || !new_name) return false;
  if (MoveFileExW(old_name->c_str(), new_name->c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  DWORD error = GetLastError();
  if (error == ERROR_ACCESS_DENIED &&
      rename_replacing_open(*old_name, *new_name))
    return true;
  errno = errno_of_win32_error(error);
  return false;
}

bool win32_file_system::remove(const std::string& path) {
  std::optional<std::wstring> name = win32_path_of(path);
  if (!name) return false;
  if (DeleteFileW(name->c_str())) return true;
  keep_error();
  return false;
}

bool win32_file_system::sync_directory(const std::string&) {
  return true;
}

std::optional<entry_kind> win32_file_system::kind(const std::string& path) {
  std::optional<std::wstring> name = win32_path_of(path.empty() ? "." : path);
  if (!name) return std::nullopt;
  DWORD attributes = GetFileAttributesW(name->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    keep_error();
    return std::nullopt;
  }
  return kind_of(attributes);
}

std::optional<file_identity> win32_file_system::identity(
    const std::string& path) {
  // No access asked for: the identity is read even of a file that another
  // program holds open without sharing it. FILE_FLAG_BACKUP_SEMANTICS
  // opens a directory too.
  HANDLE handle =
      open_handle(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  bool ok = GetFileInformationByHandle(handle, &info);
  if (!ok) keep_error();
  CloseHandle(handle);
  if (!ok) return std::nullopt;
  return identity_of(info);
}

std::optional<std::vector<directory_entry>> win32_file_system::list_directory(
    const std::string& dir) {
  std::string pattern = dir;
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/' &&
      pattern.back() != ':')
    pattern += '\\';
  pattern += '*';
  std::optional<std::wstring> name = win32_path_of(pattern);
  if (!name) return std::nullopt;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(name->c_str(), &found);
  std::vector<directory_entry> entries;
  if (search == INVALID_HANDLE_VALUE) {
    // A directory that holds nothing (a drive's root has no "." to list).
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return entries;
    keep_error();
    return std::nullopt;
  }
  do {
    std::wstring wide = found.cFileName;
    if (wide == L"." || wide == L"..") continue;
    entries.push_back({utf8_of_wide(wide), kind_of(found.dwFileAttributes)});
  } while (FindNextFileW(search, &found));
  DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    errno = errno_of_win32_error(error);
    return std::nullopt;
  }
  return entries;
}

std::string win32_file_system::name_from_header(std::string_view bytes) const {
  return utf8_or_cp850(bytes);
}

std::string win32_file_system::name_for_header(std::string_view name) const {
  return cp850_or_utf8(name);
}

std::string win32_file_system::holdable_name(std::string_view name) const {
  return outside_device_names(name);
}

}  // namespace qx
