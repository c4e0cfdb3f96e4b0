/*
 * Prints a numbered message as a shell line, as German or English text, or not at all.
 * show_message looks the number up in the catalogue, picks the text for the mode and hands it to
 * print_text, which fills in the caller's buffers and the number. Shell mode is tested before
 * quiet, so shell lines still appear when both are set.
 */
#include "common/messages.h"

#include <string_view>

#include "common/catalogue.h"

namespace qx {
namespace {

const std::string& buffer(const message_buffers& args, char which) {
  switch (which) {
    case '2':
      return args.msg_arg2;
    case '3':
      return args.msg_arg3;
    default:
      return args.msg_arg1;
  }
}

// Fills a catalogue text: each "%s" takes the next named buffer, "%d" and
// "%ld" take the number. The texts hold no other "%".
void print_text(std::ostream& out, std::string_view text,
                const message_buffers& args, std::string_view names,
                long number) {
  std::string line;
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" that ends the text has nothing behind it to read and is printed as it stands.
    if (text[i] != '%' || i + 1 == text.size()) {
      line += text[i];
      continue;
    }
    std::string_view rest = text.substr(i + 1);
    if (rest.starts_with('s')) {
      // A "%s" beyond the named buffers prints nothing. Buffer contents go into line and are not
      // scanned again, so a "%s" inside them stays as it is.
      if (next < names.size()) line += buffer(args, names[next++]);
      i += 1;
    } else if (rest.starts_with('d')) {
      line += std::to_string(number);
      i += 1;
    } else if (rest.starts_with("ld")) {
      line += std::to_string(number);
      i += 2;
    } else {
      line += text[i];
    }
  }
  out << line;
}

}  // namespace

print_mode print_mode_of(const settings& s) {
  return {s.has(OPT_SHELL), s.quiet, s.lang_german};
}

void show_message(std::ostream& out, print_mode mode,
                  const message_buffers& args, int n) {
  const catalogue_entry* entry = find_message(n);
  if (mode.shell) {
    out << "[QX]:" << n << ' ';
    if (entry == nullptr)
      out << default_shell_line;
    else
      print_text(out, entry->shell, args, entry->shell_args, 0);
    out.flush();
    return;
  }
  if (mode.quiet) return;
  if (entry == nullptr) {
    print_text(out, unknown_message_text, args, "", n);
  } else {
    static constexpr std::string_view all_buffers = "123";
    // The count picks the buffers from the front: 2 gives "12", so msg_arg1, then msg_arg2. A
    // shell row names its buffers itself and can skip one.
    print_text(out, mode.german ? entry->german : entry->english, args,
               all_buffers.substr(0, entry->text_args), usage_default_size);
  }
  out.flush();
}

}  // namespace qx
