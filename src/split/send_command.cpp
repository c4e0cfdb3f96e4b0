/*
 * Builds the text of the send command for a data part or a recovery part. Both entry points choose
 * between a template and the one-line command, and both template paths meet in expand, which gets
 * the part name ready made and so need not know which kind of part it serves. The two forms take
 * their names from different places: the one-line command uses target.base_name, a template the
 * 8.3 form of the header name.
 */
#include "split/send_command.h"

#include <cstdio>

#include "files/names.h"
#include "files/path_parts.h"
#include "format/part_file.h"
#include "format/recovery_part.h"

namespace qx {
namespace {

// Fills the template for the file part_name, number j of count.
std::string expand(const std::string& send_template,
                   const std::string& header_name, const std::string& part_name,
                   unsigned j, std::uint32_t part_count,
                   const std::string& line_sep);

// With OPT_SEND2 the separator goes between command and designation, behind the space, which
// stays: "sp all", space, separator, designation, separator.
std::string command_line_bytes(const settings& s,
                               const std::string& designation) {
  return s.send_cmd + " " + (s.has(OPT_SEND2) ? s.line_sep : "") + designation +
         s.line_sep;
}

// The template's source name in 8.3 form, the base of its part names.
std::string template_base(const std::string& header_name) {
  // Only the name is kept, as the caller appends a part suffix in place of the extension: "My
  // File.Text" gives "my_file".
  path_parts source = split_path(header_name);
  make_83_name(source.name, source.ext);
  return source.name;
}

}  // namespace

std::string send_command_bytes(const settings& s,
                               const std::string& send_template,
                               const send_target& target, unsigned j) {
  // The option decides, not the text: an empty template gives an empty command and does not fall
  // back to send_cmd.
  if (!s.send_cmd_file.empty())
    return expand_send_command(send_template, target.header_name, j,
                               target.part_count, s.line_sep);
  std::string designation;
  if (target.no_split) {
    // The dot is written even when ext is empty, so a source "test" is named "test.".
    designation = target.base_name + "." + target.ext;
  } else {
    // At most a slash, 8 hex digits and the NUL, so 16 bytes are enough. A count of 12 becomes
    // "/0c".
    char count[16];
    std::snprintf(count, sizeof count, "/%02x", target.part_count);
    designation = part_file_name(target.base_name, j) + count;
  }
  return command_line_bytes(s, designation);
}

std::string recovery_send_command_bytes(const settings& s,
                                        const std::string& send_template,
                                        const send_target& target, unsigned k,
                                        std::uint32_t recovery_count) {
  if (!s.send_cmd_file.empty())
    return expand(send_template, target.header_name,
                  template_base(target.header_name) + recovery_file_suffix(k),
                  k, recovery_count, s.line_sep);
  char count[16];
  std::snprintf(count, sizeof count, "/%02x", recovery_count);
  return command_line_bytes(s,
                            target.base_name + recovery_file_suffix(k) + count);
}

std::string expand_send_command(const std::string& send_template,
                                const std::string& header_name, unsigned j,
                                std::uint32_t part_count,
                                const std::string& line_sep) {
  return expand(send_template, header_name,
                part_file_name(template_base(header_name), j), j, part_count,
                line_sep);
}

namespace {

// One forward pass over the template. Inserted names are not scanned again, so a "%" in a file
// name stays as it is.
std::string expand(const std::string& send_template,
                   const std::string& header_name, const std::string& part_name,
                   unsigned j, std::uint32_t part_count,
                   const std::string& line_sep) {
  std::string out;
  auto plain = [&](char c) {
    if (c == '\n')
      out += line_sep;
    else
      out += c;
  };
  auto number = [&](const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    out += text;
  };
  const std::string& t = send_template;
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] != '%') {
      plain(t[i++]);
      continue;
    }
    if (++i == t.size()) break;  // a "%" at the very end is dropped
    // From here i stands behind the selector, and the character there is copied without being read
    // as a placeholder. For part 3, "%p%q" therefore gives "3%q", and "%%%" gives "%%".
    switch (char selector = t[i++]) {
      case '%':
        out += '%';
        break;
      case 'n':
      case 'N':
        out += part_name;
        break;
      case 'o':
      case 'O':
        out += header_name;
        break;
      // Case matters for the numbers, unlike for %n and %o: part 10 is "0A" with %P and "10" with
      // %p.
      case 'P':
        number("%02X", j);
        break;
      case 'Q':
        number("%02X", part_count);
        break;
      case 'p':
        number("%u", j);
        break;
      case 'q':
        number("%u", part_count);
        break;
      default:
        out += '%';
        out += selector;
        break;
    }
    // The character behind a placeholder is always taken as it stands.
    if (i < t.size()) plain(t[i++]);
  }
  return out;
}

}  // namespace

}  // namespace qx
