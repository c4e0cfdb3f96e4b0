#pragma once

#include <cstdint>
#include <string>

#include "control/run_state.h"

namespace qx {

/// The working entry of the program: combines when the name has the
/// extension .b01 in any case (and never returns then), else splits the
/// file with split_param (1: whole file, 2..255: part count, larger: part
/// size). Returns only after a completed split; every failure ends the run.
void split_file(run_state& run, const std::string& source_argument,
                std::int32_t split_param);

}  // namespace qx
