#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qx {

/// Byte flags indexed by part number: entries 1 to 255 select the parts to
/// write. Entry 0 is set once an item has been taken; nothing else reads it.
using part_selection = std::array<std::uint8_t, 256>;

/// Replaces the whole selection with the parts that a range list such as
/// "9-f,3C-,-4,2" names (hexadecimal; b01..bff stand for parts 1..255).
/// Never fails: every item selects at least one part.
void parse_range(part_selection& part_wanted, std::string_view text);

}  // namespace qx
