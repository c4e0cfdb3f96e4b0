#pragma once

#include <cstdint>
#include <string>

namespace qx::testing {

// Recovery parts built straight from the layout and the code's definition,
// with arithmetic of their own (shift-and-add multiplication in GF(2^16)
// modulo 0x1100B, inverses by powers) and the reference checksums,
// independent of the code under test.

/// a * b in GF(2^16), bit by bit.
std::uint16_t reference_gf16_multiply(std::uint16_t a, std::uint16_t b);

/// The coefficient of data block i in recovery block j (both from 0): the
/// Cauchy entry 1 / ((256 + j) + i), its column scaled by (256 + i) so that
/// recovery block 0 is the XOR of the data.
std::uint16_t reference_recovery_coefficient(unsigned j, unsigned i);

/// The recovery data of recovery block j of a source cut into parts of
/// split_size bytes: every block padded with zeros to the split size
/// rounded up to an even length.
std::string reference_recovery_data(const std::string& source,
                                    std::int32_t split_size, unsigned j);

/// Recovery part j + 1 of count, as a split with these values writes it.
std::string reference_recovery_part(const std::string& source,
                                    std::int32_t split_size, unsigned j,
                                    unsigned count,
                                    const std::string& file_name,
                                    const std::string& timestamp_text);

}  // namespace qx::testing
