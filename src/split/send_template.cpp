/*
 * Loads the template with a single bounded read and brings its line ends to LF byte by byte. The
 * identity is taken from the open file itself, so it belongs to the file whose bytes are used, and
 * a file without one is refused.
 */
#include "split/send_template.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#include "files/lookup.h"
#include "files/streams.h"

namespace qx {
namespace {

constexpr std::size_t template_limit = 512;

}  // namespace

send_template read_send_template(run_services& run, const std::string& name) {
  std::optional<std::string> path = find_existing(run.files, name);
  std::unique_ptr<file> f = path ? run.files.open_read(*path) : nullptr;
  if (!f) run.report.end(ending::template_unreadable, name);
  send_template read;
  read.identity = f->identity();
  if (!read.identity) run.report.end(ending::template_unreadable, name);
  char raw[template_limit];
  const std::int64_t got_bytes = read_fully(*f, 0, raw, template_limit);
  if (got_bytes < 0) run.report.end(ending::template_unreadable, name);
  const auto got = static_cast<std::size_t>(got_bytes);
  std::string& text = read.text;
  for (std::size_t i = 0; i < got && raw[i] != '\0'; ++i) {
    if (raw[i] == '\r') {
      // The bound keeps a CR in the last byte read from looking past the data; it then counts as a
      // line end by itself.
      if (i + 1 < got && raw[i + 1] == '\n') ++i;
      text += '\n';
    } else {
      text += raw[i];
    }
  }
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return read;
}

}  // namespace qx
