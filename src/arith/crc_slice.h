#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qx {

// The portable checksum kernels: the byte step of crc.h, and slicing by 16,
// which looks up 16 bytes in 16 tables at once and so folds 16 bytes with
// one dependent step. Their copying forms fold a piece that fits in the
// first-level cache, then copy it from there.

inline constexpr std::size_t crc_slices = 16;

/// crc16_slice_table[k][v] = v * x^(8k + 16) mod P16; row 0 is the table of
/// the byte step.
extern const std::array<std::array<std::uint16_t, 256>, crc_slices>
    crc16_slice_table;

/// crc32_slice_table[k][v]: the CRC-32 accumulator v after k + 1 zero
/// bytes; row 0 is the table of the byte step.
extern const std::array<std::array<std::uint32_t, 256>, crc_slices>
    crc32_slice_table;

std::uint16_t crc16_fold_bytes(std::uint16_t crc, const std::uint8_t* p,
                               std::size_t n);
std::uint32_t crc32_fold_bytes(std::uint32_t crc, const std::uint8_t* p,
                               std::size_t n);

std::uint16_t crc16_fold_slice16(std::uint16_t crc, const std::uint8_t* p,
                                 std::size_t n);
std::uint32_t crc32_fold_slice16(std::uint32_t crc, const std::uint8_t* p,
                                 std::size_t n);

std::uint16_t crc16_fold_copy_bytes(std::uint16_t crc, std::uint8_t* dest,
                                    const std::uint8_t* src, std::size_t n);
std::uint32_t crc32_fold_copy_bytes(std::uint32_t crc, std::uint8_t* dest,
                                    const std::uint8_t* src, std::size_t n);

std::uint16_t crc16_fold_copy_slice16(std::uint16_t crc, std::uint8_t* dest,
                                      const std::uint8_t* src, std::size_t n);
std::uint32_t crc32_fold_copy_slice16(std::uint32_t crc, std::uint8_t* dest,
                                      const std::uint8_t* src, std::size_t n);

}  // namespace qx
