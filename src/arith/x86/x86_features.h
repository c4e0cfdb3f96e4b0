#pragma once

#include <cstdint>

#include "arith/cpu_features.h"

namespace qx {

/// What an x86 processor says of itself through CPUID, and which register
/// states the operating system saves on a switch (XCR0); 0 where it says
/// nothing (a leaf it lacks, XGETBV without OSXSAVE).
struct x86_cpuid {
  std::uint32_t leaf1_ecx = 0;
  std::uint32_t leaf7_ebx = 0;  // subleaf 0
  std::uint32_t leaf7_ecx = 0;
  std::uint64_t xcr0 = 0;
};

/// The features these words give: AVX2 only where the operating system saves
/// the ymm registers, AVX-512 only where it saves the zmm and mask registers
/// too.
cpu_features x86_features(const x86_cpuid& id);

#if defined(__x86_64__)
/// This processor's words.
x86_cpuid ask_x86_cpuid();
#endif

}  // namespace qx
