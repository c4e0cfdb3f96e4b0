#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {

// Checksum kernels for ARM (AArch64, and ARMv8 processors running 32-bit
// code). The armcrc kernel folds CRC-32 with the CRC32 instructions, whose
// polynomial and bit order are those of our CRC-32 and which, like
// crc32_fold, neither complement nor flush; the pmull kernels fold 16-byte
// blocks with 64-bit carry-less multiplication (the PMULL instruction of
// the cryptographic extension), as the x86-64 pclmul kernels do. Callers
// check the CPU first. The copying forms store each piece they load to the
// destination.
// clang compiles NEON code for 32-bit ARM only in a whole build for it;
// there the ARM kernels are left out, and slice16 stands in.
#if defined(__aarch64__) || (defined(__arm__) && !defined(__clang__))
#define QX_CRC_ARM 1

std::uint32_t crc32_fold_armcrc(std::uint32_t crc, const std::uint8_t* p,
                                std::size_t n);
std::uint32_t crc32_fold_copy_armcrc(std::uint32_t crc, std::uint8_t* dest,
                                     const std::uint8_t* src, std::size_t n);

std::uint16_t crc16_fold_pmull(std::uint16_t crc, const std::uint8_t* p,
                               std::size_t n);
std::uint32_t crc32_fold_pmull(std::uint32_t crc, const std::uint8_t* p,
                               std::size_t n);
std::uint16_t crc16_fold_copy_pmull(std::uint16_t crc, std::uint8_t* dest,
                                    const std::uint8_t* src, std::size_t n);
std::uint32_t crc32_fold_copy_pmull(std::uint32_t crc, std::uint8_t* dest,
                                    const std::uint8_t* src, std::size_t n);

#endif

}  // namespace qx
