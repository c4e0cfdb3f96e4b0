#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "combine/block_reading.h"
#include "support/reference_parts.h"

namespace qx::testing {

/// A sound block of bytes read whole, in one slice: new-style with the CRC
/// of the file up to its end that its trailer would carry (none: a block
/// whose trailer was not read), or old-style. Its CRC is zlib's.
inline block_state sound_block(const std::string& bytes, bool new_style,
                               std::optional<std::uint32_t> so_far) {
  block_state state(1);
  state.slice_intact[0] = true;
  state.slice_crc[0] = reference_crc32(bytes);
  state.length = static_cast<std::int64_t>(bytes.size());
  state.whole_intact = true;
  state.new_style = new_style;
  state.running_crc = so_far;
  return state;
}

}  // namespace qx::testing
