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

#if defined(__linux__)
/// Exit status of a child that start_qx_without_unnamed_files could not
/// set up (no seccomp filter under qemu-user).
inline constexpr int no_filter_status = 125;

/// Starts build/qx as start_qx does (its output thrown away), on a system
/// without unnamed files, as a FAT stick is: a seccomp filter makes every
/// open with O_TMPFILE fail with EOPNOTSUPP.
pid_t start_qx_without_unnamed_files(const std::string& dir,
                                     std::vector<std::string> args);
#endif

/// Waits for a process that start_qx started: its exit status, or 128 plus
/// the signal that ended it (Windows: the exit code). One that is still running
/// after timeout seconds is killed, and the result is -1.
int wait_qx(pid_t pid, double timeout);

}  // namespace qx::testing
