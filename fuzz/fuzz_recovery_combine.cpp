// A whole combine in memory over a set of three parts whose recovery
// parts the fuzzer writes: the input's first byte chooses which data parts
// are gone and the options, the rest, cut at "#~#~", is set.r01 to
// set.r03. The set is cut once by the split itself (set.bin, 14000 bytes,
// parts of 5000, three recovery parts; fuzz/make_corpus.sh cuts the same
// one for the seeds). Whatever the recovery parts hold, the run ends with
// a code of the combine, the rebuilt file is the source when it succeeds,
// a failed run loses no data part that was intact, and files that are no
// part or recovery part of the set stay as they were.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "control/run.h"
#include "format/crc.h"
#include "format/recovery_part.h"
#include "support/memory_file_system.h"

namespace {

using qx::testing::memory_file_system;

// Aborts on a broken invariant, naming the line that states it.
void check(bool holds, int line = __builtin_LINE()) {
  if (holds) return;
  std::fprintf(stderr, "invariant of line %d broken\n", line);
  std::abort();
}

constexpr unsigned part_count = 3;
constexpr unsigned recovery_count = 3;

// The numbers 1, 2, 3 ... one a line, cut at 14000 bytes: what
// `seq 1 4000 | head -c 14000` gives.
std::string source_text() {
  std::string text;
  for (int i = 1; text.size() < 14000; ++i) text += std::to_string(i) + "\n";
  text.resize(14000);
  return text;
}

struct valid_set {
  std::string source = source_text();
  std::vector<std::string> parts;  // set.b01 ... by number - 1
};

// The set as the split cuts it, with the time fixed as the seeds have it.
const valid_set& the_set() {
  static const valid_set* const made = [] {
    ::setenv("TZ", "UTC0", 1);
    auto* set = new valid_set;
    memory_file_system files;
    files.put("set.bin", set->source);
    std::ostringstream console;
    check(qx::run_qx({"qx", "set.bin", "-5000", "-p", "3", "-q"}, false, files,
                     console, [] { return std::int64_t{952689600}; }) == 0);
    for (unsigned k = 1; k <= part_count; ++k) {
      auto part = files.contents("set.b0" + std::to_string(k));
      check(part.has_value());
      set->parts.push_back(*part);
    }
    return set;
  }();
  return *made;
}

std::string hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X\n", digits, value);
  return text;
}

// Writes the header CRC-16 behind the header's NUL, a version 2 part's
// slice table CRC (of the table the set's layout gives) and the CRC-32 line
// at the end anew, so that a changed header, table or recovery data passes
// its CRCs and reaches the checks behind them.
void reseal(std::string& part) {
  const std::size_t nul = part.find('\0');
  if (nul == std::string::npos || part.size() < nul + 6 + 9) return;
  part.replace(nul + 1, 5, hex(qx::crc16_fold(0, part.data(), nul + 1), 4));
  if (part.starts_with(">QXR2<")) {
    const qx::slice_layout layout = qx::slice_layout_for(5000, part_count);
    const std::size_t table = nul + 6;
    const std::size_t bytes =
        layout.slice_count == 1 ? 0 : 4 * (part_count + 1) * layout.slice_count;
    if (part.size() < table + bytes + 9 + 9) return;
    part.replace(table + bytes, 9,
                 hex(~qx::crc32_fold(0xFFFFFFFFu, part.data() + table, bytes) &
                         0xFFFFFFFFu,
                     8));
  }
  const std::size_t trailer = part.size() - 9;
  part.replace(
      trailer, 9,
      hex(~qx::crc32_fold(0xFFFFFFFFu, part.data(), trailer) & 0xFFFFFFFFu, 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const valid_set& set = the_set();
  const std::uint8_t options = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> recovery;
  while (recovery.size() < recovery_count - 1) {
    std::size_t cut = rest.find("#~#~");
    if (cut == std::string_view::npos) break;
    recovery.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(cut + 4);
  }
  recovery.emplace_back(rest);

  memory_file_system files;
  // The data parts left, b02 damaged now and then; those left intact.
  std::vector<std::string> intact;
  for (unsigned k = 1; k <= part_count; ++k) {
    if (options & (1u << (k - 1))) continue;
    const std::string name = "set.b0" + std::to_string(k);
    std::string part = set.parts[k - 1];
    if (k == 2 && (options & 0x40))
      part[part.size() / 2] ^= 0x20;
    else
      intact.push_back(name);
    files.put(name, part);
  }
  // The recovery parts, in capitals now and then, as DOS stored them.
  std::vector<std::string> recovery_names;
  for (std::size_t j = 1; j <= recovery.size(); ++j) {
    if (options & 0x20) reseal(recovery[j - 1]);
    recovery_names.push_back((options & 0x80 ? "SET.R0" : "set.r0") +
                             std::to_string(j));
    files.put(recovery_names.back(), recovery[j - 1]);
  }
  // Files beside the set that are none of it: another program's numbered
  // volume under a recovery part's name, and a stranger.
  const std::string bystanders[][2] = {{"set.r05", "Rar!\x1a\x07 not ours"},
                                       {"notes.txt", "nothing to do with it"}};
  for (const auto& b : bystanders) files.put(b[0], b[1]);

  std::vector<std::string> args{"qx", "set.b01", "-sh"};
  if (options & 0x08) args.push_back("-dp");
  std::ostringstream console;
  const int code = qx::run_qx(args, (options & 0x10) != 0, files, console,
                              [] { return std::int64_t{952689600}; });

  check(code == 0 || code == 1 || code == 7 || code == 12 || code == 13 ||
        code == 14 || code == 15);
  check(files.fresh.empty());
  for (const auto& b : bystanders) check(files.contents(b[0]) == b[1]);
  // A file under a recovery part's name that is no recovery part stays.
  for (std::size_t j = 0; j < recovery.size(); ++j)
    if (!recovery[j].starts_with(">QXR<") && !recovery[j].starts_with(">QXR2<"))
      check(files.contents(recovery_names[j]) == recovery[j]);
  // Beside the set's own files and the bystanders, the rebuilt file alone:
  // under the name the set gives (a recovery part's when part 1 is gone).
  std::vector<std::string> made;
  for (const auto& [name, content] : files.files) {
    bool known = false;
    for (unsigned k = 1; k <= part_count; ++k)
      known = known || name == "set.b0" + std::to_string(k);
    for (const std::string& r : recovery_names) known = known || name == r;
    for (const auto& b : bystanders) known = known || name == b[0];
    if (!known) made.push_back(name);
  }
  if (code == 0 || code == 15) {
    check(made.size() == 1 && files.contents(made[0]) == set.source);
  } else {
    check(made.empty());
    for (const std::string& name : intact)
      check(files.contents(name) ==
            set.parts[static_cast<std::size_t>(name.back() - '1')]);
  }
  return 0;
}
