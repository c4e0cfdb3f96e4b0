#pragma once

#include <cstddef>
#include <cstdint>

#include "arith/cpu_features.h"

namespace qx {

// The kernels behind crc16_fold, crc32_fold and their copying forms, named
// so that tests and the benchmark can run each one. All give the same values
// as the byte steps.
enum class crc_kernel {
  table,    // one table step per byte
  slice16,  // sixteen tables, sixteen bytes per step (portable fallback)
  pclmul,   // carry-less multiply on 128-bit registers (x86-64)
  vpclmul,  // carry-less multiply on 256-bit registers (x86-64)
  armcrc,   // CRC-32 by the ARMv8 CRC32 instructions; CRC-16 as slice16
  pmull,    // carry-less multiply on 128-bit NEON registers (ARMv8)
};

inline constexpr crc_kernel all_crc_kernels[] = {
    crc_kernel::table,   crc_kernel::slice16, crc_kernel::pclmul,
    crc_kernel::vpclmul, crc_kernel::armcrc,  crc_kernel::pmull};

const char* crc_kernel_name(crc_kernel kernel);

/// Whether this build and this CPU can run the kernel.
bool crc_kernel_available(crc_kernel kernel);

/// The kernel for each checksum.
struct crc_kernel_choice {
  crc_kernel crc16;
  crc_kernel crc32;
};

/// The fastest kernels on a processor with these features: for CRC-16 the
/// widest carry-less multiply, for CRC-32 the CRC32 instructions where
/// there are, and slice16 where there is nothing of either.
crc_kernel_choice crc_choose_kernels(const cpu_features& cpu);

/// The kernels chosen for this processor, which crc16_fold, crc32_fold and
/// their copying forms use.
crc_kernel crc16_chosen_kernel();
crc_kernel crc32_chosen_kernel();

/// crc16_fold and crc32_fold through the given kernel, which must be
/// available.
std::uint16_t crc16_fold_with(crc_kernel kernel, std::uint16_t crc,
                              const void* data, std::size_t n);
std::uint32_t crc32_fold_with(crc_kernel kernel, std::uint32_t crc,
                              const void* data, std::size_t n);

/// crc16_fold_copy and crc32_fold_copy through the given kernel, which must
/// be available.
std::uint16_t crc16_fold_copy_with(crc_kernel kernel, std::uint16_t crc,
                                   void* dest, const void* src, std::size_t n);
std::uint32_t crc32_fold_copy_with(crc_kernel kernel, std::uint32_t crc,
                                   void* dest, const void* src, std::size_t n);

using crc16_fold_function = std::uint16_t (*)(std::uint16_t crc,
                                              const std::uint8_t* p,
                                              std::size_t n);
using crc32_fold_function = std::uint32_t (*)(std::uint32_t crc,
                                              const std::uint8_t* p,
                                              std::size_t n);

using crc16_fold_copy_function = std::uint16_t (*)(std::uint16_t crc,
                                                   std::uint8_t* dest,
                                                   const std::uint8_t* src,
                                                   std::size_t n);
using crc32_fold_copy_function = std::uint32_t (*)(std::uint32_t crc,
                                                   std::uint8_t* dest,
                                                   const std::uint8_t* src,
                                                   std::size_t n);

/// The kernel's fold functions, for callers that keep a pointer.
crc16_fold_function crc16_kernel_function(crc_kernel kernel);
crc32_fold_function crc32_kernel_function(crc_kernel kernel);
crc16_fold_copy_function crc16_kernel_copy_function(crc_kernel kernel);
crc32_fold_copy_function crc32_kernel_copy_function(crc_kernel kernel);

}  // namespace qx
