#pragma once

#include <cstddef>
#include <cstdint>

#include "arith/gf16_multiplier.h"

namespace qx {

// The portable kernel: for each destination in turn it spreads the factor's
// nibble tables into a table of the products with every low byte and one
// with every high byte, 256 words each, and runs the source through them,
// two lookups a word. The tables are made in a few hundred steps, which a
// stripe of some KiB outweighs many times.
void gf16_fold_scalar(const gf16_multiplier* factors, std::size_t count,
                      const std::uint8_t* from, std::uint8_t* const* to,
                      std::size_t bytes);

}  // namespace qx
