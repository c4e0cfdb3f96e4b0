// Range lists of any bytes: every list selects at least one part, and only
// entries 0 to 255 exist to be touched.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/range.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  qx::part_selection wanted{};
  wanted.fill(0xAA);  // parse_range replaces the whole selection
  qx::parse_range(wanted,
                  std::string_view(reinterpret_cast<const char*>(data), size));
  int selected = 0;
  for (std::size_t j = 0; j < wanted.size(); ++j) {
    if (wanted[j] > 1) std::abort();
    if (j > 0) selected += wanted[j];
  }
  if (selected == 0) std::abort();
  return 0;
}
