#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {

// Checksum kernels that fold 16-byte blocks with carry-less multiplication
// (x86-64 only). The pclmul kernels need PCLMULQDQ and SSE4.1, the vpclmul
// kernels VPCLMULQDQ and AVX2 as well; callers check the CPU first. The
// copying forms store each block they load to the destination.
#if defined(__x86_64__)

std::uint16_t crc16_fold_pclmul(std::uint16_t crc, const std::uint8_t* p,
                                std::size_t n);
std::uint32_t crc32_fold_pclmul(std::uint32_t crc, const std::uint8_t* p,
                                std::size_t n);

std::uint16_t crc16_fold_vpclmul(std::uint16_t crc, const std::uint8_t* p,
                                 std::size_t n);
std::uint32_t crc32_fold_vpclmul(std::uint32_t crc, const std::uint8_t* p,
                                 std::size_t n);

std::uint16_t crc16_fold_copy_pclmul(std::uint16_t crc, std::uint8_t* dest,
                                     const std::uint8_t* src, std::size_t n);
std::uint32_t crc32_fold_copy_pclmul(std::uint32_t crc, std::uint8_t* dest,
                                     const std::uint8_t* src, std::size_t n);

std::uint16_t crc16_fold_copy_vpclmul(std::uint16_t crc, std::uint8_t* dest,
                                      const std::uint8_t* src, std::size_t n);
std::uint32_t crc32_fold_copy_vpclmul(std::uint32_t crc, std::uint8_t* dest,
                                      const std::uint8_t* src, std::size_t n);

#endif

}  // namespace qx
