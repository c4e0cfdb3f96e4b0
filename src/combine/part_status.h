#pragma once

#include <array>
#include <cstdint>

#include "common/reporter.h"

namespace qx {

// The state of each part of a set; entry 0 is set as soon as any part
// fails.
enum : std::uint8_t {
  PART_OK = 0,
  PART_MISSING = 1,  // missing, not a part file, or of another set
  PART_BAD_CRC = 2,  // its header CRC or data CRC is wrong
};

using part_status_table = std::array<std::uint8_t, 256>;

/// Shows the parts 1..part_count that are not PART_OK, 16 to a line, each
/// as its number in hex and a blank (missing) or "*" (bad CRC).
void show_part_list(reporter& report, const part_status_table& part_status,
                    unsigned part_count);

}  // namespace qx
