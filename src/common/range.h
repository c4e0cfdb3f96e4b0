#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qx {

/// Byte flags indexed by part number: entries 1 to 255 select the parts to
/// write. Entry 0 is set once an item has been taken; nothing else reads it.
using part_selection = std::array<std::uint8_t, 256>;

/// How a list takes what names no part of its own: an item without a number
/// from 1 up ("0", "-0", "-", "x"), and a list without any item ("", ",").
enum class range_rule {
  /// -r: such an item selects part 1, a list without items every part; so
  /// every list selects at least one part.
  lenient,
  /// -pr: they select nothing, so that a list that names no part is seen
  /// as what it is instead of being taken for part 1 or for all.
  strict,
};

/// Replaces the whole selection with the parts that a range list such as
/// "9-f,3C-,-4,2" names (hexadecimal; b01..bff stand for parts 1..255).
/// Never fails; only under range_rule::strict may it select nothing.
void parse_range(part_selection& part_wanted, std::string_view text,
                 range_rule rule = range_rule::lenient);

}  // namespace qx
