#pragma once

// The file system of the platform the program is built for: the Win32 one
// on Windows, the POSIX one everywhere else.
#if defined(_WIN32)
#include "files/win32_file_system.h"
namespace qx {
using native_file_system = win32_file_system;
}
#else
#include "files/posix_file_system.h"
namespace qx {
using native_file_system = posix_file_system;
}
#endif
