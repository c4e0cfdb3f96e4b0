#pragma once

// The few POSIX calls the tests make to set up their files, on Windows,
// where every test source is compiled with this header first (see
// cmake/tests.cmake). What Windows has (folders, pipes, sparse sizes, the
// environment) is done its way; links and FIFOs fail with ENOSYS, and the
// tests that need them are skipped there (QX_SKIP_ON_WINDOWS).
#if defined(_WIN32)

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

inline int mkdir(const char* path, int) {
  return ::_mkdir(path);
}

inline int symlink(const char*, const char*) {
  errno = ENOSYS;
  return -1;
}
inline int link(const char*, const char*) {
  errno = ENOSYS;
  return -1;
}
inline int mkfifo(const char*, int) {
  errno = ENOSYS;
  return -1;
}
// Without links, what lstat sees is what stat sees.
inline int lstat(const char* path, struct stat* st) {
  return ::stat(path, st);
}
#define S_ISLNK(mode) false

// NTFS takes names of up to 255 characters.
#define _PC_NAME_MAX 3
inline long pathconf(const char*, int) {
  return 255;
}

inline int truncate(const char* path, long long length) {
  std::error_code ec;
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(length), ec);
  return ec ? -1 : 0;
}

#define O_CLOEXEC _O_NOINHERIT
inline int pipe2(int ends[2], int flags) {
  return ::_pipe(ends, 65536, _O_BINARY | flags);
}

inline std::tm* gmtime_r(const std::time_t* moment, std::tm* fields) {
  return ::gmtime_s(fields, moment) == 0 ? fields : nullptr;
}

inline int setenv(const char* name, const char* value, int) {
  return ::_putenv_s(name, value);
}
inline int unsetenv(const char* name) {
  return ::_putenv_s(name, "");
}

#define QX_SKIP_ON_WINDOWS(what) GTEST_SKIP() << "needs " << what

#include <windows.h>
// Whether the tests run under wine, whose ntdll alone has this function.
inline bool running_under_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr &&
         GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
#define QX_SKIP_UNDER_WINE(what) \
  if (running_under_wine()) GTEST_SKIP() << "needs " << what
#else
#define QX_SKIP_ON_WINDOWS(what) static_cast<void>(0)
#define QX_SKIP_UNDER_WINE(what) static_cast<void>(0)
#endif
