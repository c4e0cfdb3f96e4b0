#pragma once

#include <cstdint>
#include <string>

#include "files/streams.h"

namespace qx {

// The text of a part's header, read as the header buffer takes it: the
// bytes up to the NUL that ends it, folded into the header CRC-16 on the
// way, never more than the buffer holds.

/// How the reading of a header text stopped.
enum class header_text_end {
  nul,          // at its NUL, within the buffer
  end_of_file,  // the file ended first
  buffer_full,  // the buffer was full and the next byte was no NUL
};

/// Reads bytes up to and including the NUL onto text, which may hold the
/// text's first bytes already, and folds each byte read into acc, the NUL
/// too. The NUL is not stored, and neither is a byte that would leave the
/// buffer no room for it: that byte, folded in, ends the reading.
header_text_end read_header_text(input_stream& in, std::string& text,
                                 std::uint16_t& acc);

}  // namespace qx
