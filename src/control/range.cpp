/*
 * Sets all 256 flags of the selection to 1, entry 0 included.
 */
#include "control/range.h"

namespace qx {

void parse_range(part_selection& part_wanted, std::string_view text) {
  (void)text;
  part_wanted.fill(1);
}

}  // namespace qx
