#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {

// The two checksums of part files and AUTOBIN headers.
//
// CRC-16: polynomial 0x1021, most significant bit first, in shift-in form:
// the accumulator starts at 0, each byte is shifted into its low end, there
// is no final XOR and no implicit flushing with zero bytes. After a message
// M the accumulator is M(x) mod P(x).
//
// CRC-32: IEEE 802.3, reflected polynomial 0xEDB88320. The accumulator
// starts at 0xFFFFFFFF; the value printed or compared is its complement.

/// ((crc << 8) | byte) ^ T16[crc >> 8], truncated to 16 bits.
std::uint16_t crc16_update(std::uint16_t crc, std::uint8_t byte);

/// (crc >> 8) ^ T32[(crc ^ byte) & 0xFF].
std::uint32_t crc32_update(std::uint32_t crc, std::uint8_t byte);

/// Folds n bytes into a CRC-16 accumulator; the same as crc16_update over
/// each byte in turn.
std::uint16_t crc16_fold(std::uint16_t crc, const void* data, std::size_t n);

/// Folds n bytes into a CRC-32 accumulator (not complemented in or out);
/// the same as crc32_update over each byte in turn.
std::uint32_t crc32_fold(std::uint32_t crc, const void* data, std::size_t n);

/// Folds n bytes into the CRC-16 accumulator while copying them from src to
/// dest, in one pass over them: the same accumulator as crc16_fold and the
/// same bytes at dest as memcpy. The two ranges must not overlap.
std::uint16_t crc16_fold_copy(std::uint16_t crc, void* dest, const void* src,
                              std::size_t n);

/// The same for the CRC-32 accumulator, as crc32_fold gives it.
std::uint32_t crc32_fold_copy(std::uint32_t crc, void* dest, const void* src,
                              std::size_t n);

/// The CRC-16 accumulator after n further zero bytes: crc * x^(8n) mod P.
std::uint16_t crc16_shift(std::uint16_t crc, std::uint64_t n);

/// The CRC-16 accumulator of A followed by B, from those of A and of B alone
/// (B of length_b bytes).
std::uint16_t crc16_combine(std::uint16_t crc_a, std::uint16_t crc_b,
                            std::uint64_t length_b);

/// The finished (complemented) CRC-32 of A followed by B, from the finished
/// CRC-32 values of A and of B alone (B of length_b bytes), as zlib's
/// crc32_combine gives it.
std::uint32_t crc32_combine(std::uint32_t crc_a, std::uint32_t crc_b,
                            std::uint64_t length_b);

}  // namespace qx
