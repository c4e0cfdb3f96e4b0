/*
 * Tells part files in two independent ways: by the extension alone, and by the first bytes of the
 * content.
 */
#include "split/received_part.h"

#include "files/char_classes.h"
#include "files/streams.h"
#include "format/part_reader.h"

namespace qx {

bool names_received_part(const std::string& ext) {
  if (ext.size() != 4 || ext[0] != '.') return false;
  const char letter = ascii_lower(ext[1]);
  const int high = hex_digit_value(ext[2]);
  const int low = hex_digit_value(ext[3]);
  if (high < 0 || low < 0) return false;
  const int number = high * 16 + low;
  // The lowest number differs by letter: ".b02" and ".r01" pass, ".b01" and ".r00" do not. The
  // letter and the hex digits may be in either case.
  return (letter == 'b' && number >= 2) || (letter == 'r' && number >= 1);
}

bool begins_with_part_magic(file& f) {
  page_buffer buffer(4096);
  input_stream in(f, buffer);
  switch (read_part_style(in)) {
    case part_style::new_style: {
      const int x = in.get();
      const int next = in.get();
      // "x<", "X<" and "XR" pass here, but "xR" does not, as the second test takes capitals only.
      return (ascii_lower(static_cast<char>(x)) == 'x' && next == '<') ||
             (x == 'X' && next == 'R');
    }
    case part_style::old_style: {
      const old_part_header h = read_old_part_header(in);
      // Counts and numbers start at 1, so a header with a zero in either is turned down.
      return h.part_count >= 1 && h.part_number >= 1;
    }
    case part_style::not_a_part_file:
      break;
  }
  return false;
}

}  // namespace qx
