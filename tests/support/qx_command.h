#pragma once

#include <string>
#include <vector>

namespace qx::testing {

/// The words that start build/qx: its path, behind the emulator and the
/// emulator's options when the test programs run under one (a cross build
/// for ARM runs everything through qemu-user).
std::vector<std::string> qx_command();

/// The same words as one command line for /bin/sh (none holds a blank or a
/// character the shell treats specially).
std::string qx_shell_command();

/// Whether build/qx runs under an emulator, where every run takes many
/// times as long.
bool qx_runs_under_emulator();

}  // namespace qx::testing
