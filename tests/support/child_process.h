#pragma once

#if !defined(_WIN32)
#include <sys/types.h>
#endif

#include <string>
#include <vector>

namespace qx::testing {

#if defined(_WIN32)
using pid_t = void*;  // the process's HANDLE
#endif

/// Starts build/qx in dir with args (without the program name) and this
/// process's environment; its output goes to out_fd, or is thrown away when
/// out_fd is -1 (on Windows a C runtime descriptor, whose HANDLE is
/// passed on).
pid_t start_qx(const std::string& dir, std::vector<std::string> args,
               int out_fd = -1);

/// Waits for a process that start_qx started: its exit status, or 128 plus
/// the signal that ended it (Windows: the exit code). One that is still running
/// after timeout seconds is killed, and the result is -1.
int wait_qx(pid_t pid, double timeout);

}  // namespace qx::testing
