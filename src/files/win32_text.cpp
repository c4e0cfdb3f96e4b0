/*
 * Carries names between the program's UTF-8 and the UTF-16 of the Win32 wide API, and maps Win32
 * error codes to errno values. win32_path_of converts through wide_of_utf8, passes its failure on,
 * and reports a failed GetFullPathNameW through errno_of_win32_error. Failure travels as nullopt
 * plus errno, except in utf8_of_wide, which returns an empty string.
 */
#include "files/win32_text.h"

#include <windows.h>

#include <cerrno>

namespace qx {

std::optional<std::wstring> wide_of_utf8(const std::string& text) {
  // The Win32 call fails for a length of zero, so without this an empty text would end as EILSEQ.
  if (text.empty()) return std::wstring();
  // The first call only measures. With the length passed in, no terminator is counted and a NUL
  // inside text is converted too.
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                   static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) {
    errno = EILSEQ;
    return std::nullopt;
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                      static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string utf8_of_wide(const std::wstring& text) {
  if (text.empty()) return {};
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                   static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
  if (length <= 0) return {};
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::optional<std::wstring> win32_path_of(const std::string& path) {
  std::optional<std::wstring> wide = wide_of_utf8(path);
  // Below this length every call takes the name as it is (CreateDirectoryW
  // has the lowest limit, MAX_PATH less 12 for an 8.3 name).
  constexpr std::size_t short_enough = MAX_PATH - 12;
  if (!wide || wide->empty() || wide->starts_with(L"\\\\?\\")) return wide;
  // What counts is the length of the name made absolute: a short relative
  // name in a deep current directory is a long one.
  DWORD length = GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
  if (length == 0) {
    errno = errno_of_win32_error(GetLastError());
    return std::nullopt;
  }
  // The measuring call counts the terminating NUL, the filling call does not; the resize drops it
  // so that it does not count below.
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(wide->c_str(), length, full.data(), nullptr);
  full.resize(length);
  // full only serves to measure here: with MAX_PATH at 260, a name of 247 characters goes back as
  // given, one of 248 goes on.
  if (full.size() < short_enough) return wide;
  if (full.starts_with(L"\\\\.\\")) return full;  // a device stays as it is
  // Comes after the device test, since a device name begins with two backslashes as well.
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Several codes share one value, so a caller cannot tell a missing file from a missing directory.
int errno_of_win32_error(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:  // nothing of such a name can be there
    case ERROR_NO_MORE_FILES:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
      return EACCES;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_HANDLE:
    case ERROR_NEGATIVE_SEEK:
      return EINVAL;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_NOT_READY:
    case ERROR_BUSY:
      return EBUSY;
    default:
      return EIO;
  }
}

}  // namespace qx
