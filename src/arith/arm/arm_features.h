#pragma once

#include "arith/cpu_features.h"

namespace qx {

/// This processor's ARM features as the kernels of this build can use them
/// (Linux reports them to programs); none elsewhere.
cpu_features arm_features();

}  // namespace qx
