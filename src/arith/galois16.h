#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {

// Arithmetic in GF(2^16), the field of the recovery code: elements are
// 16-bit words, addition is XOR, multiplication is modulo the primitive
// polynomial x^16 + x^12 + x^3 + x + 1 (0x1100B). A block of data is read
// as little-endian words.

inline constexpr std::uint32_t gf16_polynomial = 0x1100B;

/// a * b in the field.
std::uint16_t gf16_multiply(std::uint16_t a, std::uint16_t b);

/// The b with a * b == 1; a must not be 0.
std::uint16_t gf16_inverse(std::uint16_t a);

/// a / b; b must not be 0.
std::uint16_t gf16_divide(std::uint16_t a, std::uint16_t b);

/// to ^= c * from, word by word, over bytes bytes (an even count) read as
/// little-endian words. The two ranges may be the same but must not
/// overlap otherwise. Through the kernel chosen for this processor
/// (gf16_kernel.h, whose gf16_fold also takes many destinations at once).
void gf16_multiply_add(std::uint16_t c, const std::uint8_t* from,
                       std::uint8_t* to, std::size_t bytes);

}  // namespace qx
