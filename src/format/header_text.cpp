#include "format/header_text.h"

#include "arith/crc.h"
#include "format/part_file.h"

namespace qx {

header_text_end read_header_text(input_stream& in, std::string& text,
                                 std::uint16_t& acc) {
  for (;;) {
    int c = in.get();
    if (c < 0) return header_text_end::end_of_file;
    acc = crc16_update(acc, static_cast<std::uint8_t>(c));
    if (c == 0) return header_text_end::nul;
    // A byte at the buffer's last place stays folded in, but the terminator
    // takes its place.
    if (text.size() == part_header_buffer - 1)
      return header_text_end::buffer_full;
    text += static_cast<char>(c);
  }
}

}  // namespace qx
