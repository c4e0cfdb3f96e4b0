#pragma once

namespace qx {

/// What the processor offers the kernels, as the kernels of this build can
/// use it: a feature of another architecture, or one whose registers the
/// operating system does not save, stays false.
struct cpu_features {
  // x86-64
  bool ssse3 = false;
  bool pclmul = false;    // PCLMULQDQ and SSE4.1
  bool avx2 = false;      // with the ymm registers saved
  bool vpclmul = false;   // VPCLMULQDQ, PCLMULQDQ and AVX2
  bool avx512bw = false;  // AVX-512 F and BW, with the zmm and mask registers
                          // saved
  bool gfni = false;      // GFNI with AVX-512BW
  // ARM
  bool neon = false;    // always on AArch64; reported by Linux on 32-bit ARM
  bool armcrc = false;  // the CRC32 instructions
  bool pmull = false;   // 64-bit PMULL
};

/// Asks the processor (and the operating system) what it offers.
cpu_features detect_cpu_features();

/// This processor's features, asked once; every choice of kernels is made
/// from them.
const cpu_features& this_cpu();

}  // namespace qx
