/*
 * Picks the architecture's feature probe at compile time and keeps its first answer for all later
 * calls.
 */
#include "arith/cpu_features.h"

#include "arith/arm/arm_features.h"
#include "arith/x86/x86_features.h"

namespace qx {

cpu_features detect_cpu_features() {
#if defined(__x86_64__)
  return x86_features(ask_x86_cpuid());
#else
  return arm_features();
#endif
}

const cpu_features& this_cpu() {
  static const cpu_features features = detect_cpu_features();
  return features;
}

}  // namespace qx
