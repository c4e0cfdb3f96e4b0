/*
 * Sorts a file by its first bytes and reads its header, leaving the handle open in the result for
 * the data to be read later. One buffered stream passes from the style check to that style's
 * header reader, so its position after a new-style header is where the data begins. The last part
 * of a set also gives up its trailer's CRC, read by offset.
 */
#include "combine/examined_part.h"

#include "files/char_classes.h"
#include "files/streams.h"

namespace qx {

bool describes_a_set(const part_header& h) {
  if (h.part_count < 1 || h.part_count > 255 || h.split_size <= 0) return false;
  const std::int64_t count = h.part_count;
  const std::int64_t length = h.total_length;
  // With parts of 5000, a length of 12000 fits a count of 3 only, as 10000 < 12000 <= 15000. A
  // length of 0 fits no count. The products are taken in 64 bits.
  return length > (count - 1) * h.split_size && length <= count * h.split_size;
}

namespace {

// The whole-file CRC line of a last part whose length is what its header
// makes it, read at its place behind the data.
std::optional<std::uint32_t> last_part_claim(file& f, const examined_part& p) {
  const part_header& h = p.header;
  if (!describes_a_set(h) || h.part_number != h.part_count) return std::nullopt;
  // What the full parts before it leave over: 12000 - 5000 * 2 = 2000.
  const std::int64_t data =
      h.total_length - std::int64_t{h.split_size} * (h.part_count - 1);
  const std::int64_t line_at = p.data_offset + data;
  // The size must match exactly, so a file cut short or with bytes added makes no claim.
  if (p.size != line_at + part_trailer_size) return std::nullopt;
  char line[9];
  if (f.read_at(line_at, line, sizeof line) != 9 || line[8] != '\n')
    return std::nullopt;
  std::uint32_t value = 0;
  for (int i = 0; i < 8; ++i) {
    const int digit = hex_digit_value(line[i]);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

}  // namespace

examined_part examine_part(file_system& files, const found_file& found,
                           unsigned slot, const part_header& prefill) {
  examined_part p;
  p.slot = slot;
  p.found = found;
  p.reading = part_reading::unreadable;
  p.handle = files.open_read(found.open_path);
  if (!p.handle) return p;
  p.id = p.handle->identity();
  p.size = p.handle->size();
  page_buffer buffer(4096);
  input_stream in(*p.handle, buffer);
  p.style = read_part_style(in);
  switch (p.style) {
    case part_style::not_a_part_file:
      p.reading = part_reading::not_a_part;
      break;
    case part_style::new_style:
      p.header = prefill;
      switch (read_part_header(in, p.header)) {
        case header_result::not_a_part_file:
          p.reading = part_reading::wrong_magic_line;
          break;
        case header_result::corrupted_header:
          p.reading = part_reading::damaged_header;
          break;
        case header_result::accepted:
          p.reading = part_reading::accepted;
          p.data_offset = in.position();
          // Needs the size, header and data offset set above.
          p.claimed_whole_crc = last_part_claim(*p.handle, p);
          break;
      }
      break;
    case part_style::old_style: {
      p.old = read_old_part_header(in);
      const int length = in.get();
      // The name runs to its NUL; one that does not end where an 8.3 name
      // can is no name.
      std::string name;
      for (std::size_t i = 0; i < old_name_field; ++i) {
        const int c = in.get();
        // A negative value is the end of input: the name stays unset, as it does when 13 bytes
        // hold no NUL.
        if (c <= 0) {
          if (c == 0) {
            p.old_name = name;
            p.old_name_end = in.position();
          }
          break;
        }
        name += static_cast<char>(c);
      }
      p.reading = p.old.part_number < 0 || length < 0 ? part_reading::not_a_part
                                                      : part_reading::accepted;
      // The length byte alone sets this, wherever the name's NUL was.
      p.data_offset = 7 + length;
      break;
    }
  }
  // Checked last, so that a read error overrides a verdict reached on incomplete input.
  if (in.failed()) p.reading = part_reading::unreadable;
  return p;
}

}  // namespace qx
