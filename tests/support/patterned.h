#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qx::testing {

/// n bytes that differ from part to part, the same for the same seed: the
/// top byte of each step of a linear congruential generator.
std::string patterned(std::size_t n, std::uint32_t seed);

}  // namespace qx::testing
