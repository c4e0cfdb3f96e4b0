#pragma once

#include <optional>
#include <string>

namespace qx {

/// UTF-8, the program's text, as the UTF-16 of the Win32 wide API; nullopt
/// (errno EILSEQ) when text is no valid UTF-8.
std::optional<std::wstring> wide_of_utf8(const std::string& text);
/// UTF-16 from the wide API as UTF-8.
std::string utf8_of_wide(const std::wstring& text);

/// path as the wide API takes it: a name that is as long as MAX_PATH or
/// longer once made absolute is made absolute (GetFullPathNameW, which also
/// turns '/' into '\') and given the prefix \\?\ (\\?\UNC\ for \\server\share),
/// which lifts the limit. nullopt with errno set when it cannot be converted.
std::optional<std::wstring> win32_path_of(const std::string& path);

/// The errno value that stands for a Win32 error code (GetLastError).
int errno_of_win32_error(unsigned long error);

}  // namespace qx
