#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {

// The kernels behind crc16_fold, crc32_fold and their copying forms, named
// so that tests and the benchmark can run each one. All give the same values
// as the byte steps.
enum class crc_kernel {
  table,    // one table step per byte
  slice16,  // sixteen tables, sixteen bytes per step (portable fallback)
  pclmul,   // carry-less multiply on 128-bit registers (x86-64)
  vpclmul,  // carry-less multiply on 256-bit registers (x86-64)
};

inline constexpr crc_kernel all_crc_kernels[] = {
    crc_kernel::table, crc_kernel::slice16, crc_kernel::pclmul,
    crc_kernel::vpclmul};

const char* crc_kernel_name(crc_kernel kernel);

/// Whether this build and this CPU can run the kernel.
bool crc_kernel_available(crc_kernel kernel);

/// The fastest available kernel; crc16_fold, crc32_fold and their copying
/// forms use it.
crc_kernel crc_chosen_kernel();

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
