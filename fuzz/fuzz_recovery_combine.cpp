// A whole combine in memory over a folder that the fuzzer fills: under
// the names of a set's data parts and recovery parts (set.b01 ... set.b03,
// set.r01 ... set.r03, in either case, and two more spellings of any of
// them) it puts the files of the set as the split cuts them, or those of
// another cut or version of set.bin, damaged copies of them, or bytes of
// its own, their CRCs written anew or not. Whatever stands there, the
// oracle holds (combine_folder.h, and check_versions below): its checks of
// every file are made from the file format (file_facts.h), never by the
// combine's own code.
//
// The input: an options byte, then three bytes for each of eight places
// (what stands there, which file of which version, where a damage goes),
// then the bytes of the fuzzer's own files, cut at "#~#~".
//
//   options   0x01 -dp, 0x02 QX_G defined, 0x04 the set named as SET.B01
//   what      bits 0-2: 0 nothing, 1 and 7 the file as the split cut it,
//             2 a byte of it flipped, 3 it cut short, 4 a byte of its
//             header flipped, 5 the fuzzer's next file, 6 the same with
//             its CRCs written anew;
//             places 7 and 8 only, another spelling of a name: bits 3-5
//             which name (0-5 as the first six places; 6 and 7 none),
//             bit 6 a mixed-case spelling rather than the other case
//   which     bits 0-2 the file (0-2 data parts 1-3, 3-5 recovery parts
//             1-3, 6 and 7 the one of the place's own name), bits 3-5 the
//             version (versions() below; 6 and 7 the genuine set), bit 6
//             the name in capitals (first six places), bit 7 the byte
//             flipped by 0x80 rather than 0x01
//   where     the damage's place: a flipped byte or the cut at where/256 of
//             the file, a header byte at where modulo the header's length
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "combine_folder.h"
#include "control/run.h"
#include "file_facts.h"
#include "support/memory_file_system.h"

namespace {

using namespace qx::fuzzing;
using qx::testing::memory_file_system;

constexpr std::int64_t cut_time = 952689600;  // 2000-03-10 12:00:00 UTC
constexpr std::size_t names = 6;              // b01-b03, r01-r03
constexpr std::size_t places = 8;
constexpr std::size_t header_bytes = 1 + 3 * places;

// The numbers 1, 2, 3 ... one a line, cut at size bytes: what
// `seq 1 5000 | head -c SIZE` gives.
std::string numbers(std::size_t size) {
  std::string text;
  for (int i = 1; text.size() < size; ++i) text += std::to_string(i) + "\n";
  text.resize(size);
  return text;
}

// The text with a few bytes at `at` edited, its length kept.
std::string edited(std::string text, std::size_t at) {
  return text.replace(at, 6, "edit!\n");
}

// A version of set.bin and its files as the split cuts them: data parts
// 1-3 at 0-2, recovery parts 1-3 at 3-5, empty where the cut has none.
struct version {
  std::string source;
  unsigned part_count = 0;
  std::array<std::string, names> files;
};

// The genuine set first (14000 bytes in parts of 5000, three recovery
// parts), then a later cut of it in parts of 5200, a twin (an edit within
// part 2, the same name, size and time: only the CRCs tell it), an edited
// version of another time (an edit within part 3), a cut in two parts of
// 7000 with two recovery parts, and a longer version (15000 bytes).
const std::vector<version>& versions() {
  static const std::vector<version>* const made = [] {
    ::setenv("TZ", "UTC0", 1);
    struct recipe {
      std::string source;
      const char* split;
      const char* recovery;
      std::int64_t time;
    };
    const recipe recipes[] = {
        {numbers(14000), "-5000", "3", cut_time},
        {numbers(14000), "-5200", "3", cut_time},
        {edited(numbers(14000), 7000), "-5000", "3", cut_time},
        {edited(numbers(14000), 12000), "-5000", "3", cut_time + 2},
        {numbers(14000), "-7000", "2", cut_time},
        {numbers(15000), "-5000", "3", cut_time},
    };
    auto* all = new std::vector<version>;
    for (const recipe& r : recipes) {
      memory_file_system files;
      files.put("set.bin", r.source)->modification_time = r.time;
      std::ostringstream console;
      check(qx::run_qx({"qx", "set.bin", r.split, "-p", r.recovery, "-q"},
                       false, files, console, [] { return cut_time; }) == 0);
      version v{r.source, 0, {}};
      for (std::size_t n = 0; n < names; ++n) {
        const std::string name =
            std::string(n < 3 ? "set.b0" : "set.r0") + char('1' + n % 3);
        if (auto bytes = files.contents(name)) v.files[n] = *bytes;
        if (v.files[n].empty()) continue;
        // The oracle's own reading takes every file the split cuts as
        // intact, and writing its CRCs anew changes none of it.
        if (n < 3) {
          ++v.part_count;
          check(read_intact_data_part(v.files[n]).has_value());
        } else {
          check(read_intact_recovery_part(v.files[n]).has_value());
        }
        std::string resealed = v.files[n];
        reseal(resealed);
        check(resealed == v.files[n]);
      }
      all->push_back(std::move(v));
    }
    return all;
  }();
  return *made;
}

bool is_data_index(std::size_t n) {
  return n < 3;
}

// Name n (0-5) of the set in one of four spellings: lower case, capitals,
// and two mixed ones that only a look at the folder finds.
std::string spelled(std::size_t n, unsigned style) {
  static const char* const bases[] = {"set", "SET", "Set", "sEt"};
  const char letter = is_data_index(n) ? 'b' : 'r';
  const char ext[] = {
      '.', style == 1 || style == 3 ? char(letter - 'a' + 'A') : letter, '0',
      char('1' + n % 3), '\0'};
  return bases[style & 3] + std::string(ext);
}

// What one place holds, from its three bytes; nullopt for nothing.
std::optional<std::string> placed_file(std::uint8_t what, std::uint8_t which,
                                       std::uint8_t where, std::size_t name,
                                       own_files& own) {
  const unsigned kind = what & 7u;
  if (kind == 0) return std::nullopt;
  if (kind == 5) return own.next();
  if (kind == 6) {
    std::string file = own.next();
    reseal(file);
    return file;
  }
  unsigned v = which >> 3 & 7u;
  if (v >= versions().size()) v = 0;
  std::size_t f = which & 7u;
  if (f >= names) f = name;
  std::string file = versions()[v].files[f];
  if (file.empty()) return std::nullopt;
  const auto at = static_cast<std::size_t>(where) * file.size() / 256;
  const char flip = (which & 0x80) != 0 ? char(0x80) : char(0x01);
  switch (kind) {
    case 2:
      file[at] ^= flip;
      break;
    case 3:
      file.resize(at);
      break;
    case 4:
      file[where % (file.find('\0') + 6)] ^= flip;
      break;
    default:
      break;
  }
  return file;
}

// The fuzzer's folder: the names it put files under, and the bystanders.
folder fill(const std::uint8_t* header, own_files& own) {
  folder put;
  std::array<unsigned, names> style{};
  for (std::size_t p = 0; p < names; ++p) {
    const std::uint8_t* b = header + 1 + 3 * p;
    style[p] = (b[1] & 0x40) != 0 ? 1 : 0;
    if (auto file = placed_file(b[0], b[1], b[2], p, own))
      put[spelled(p, style[p])] = std::move(*file);
  }
  for (std::size_t p = names; p < places; ++p) {
    const std::uint8_t* b = header + 1 + 3 * p;
    const std::size_t n = b[0] >> 3 & 7u;
    if (n >= names) continue;
    const unsigned s =
        (b[0] & 0x40) != 0 ? unsigned(p - names + 2) : 1 - style[n];
    const std::string name = spelled(n, s);
    if (put.contains(name)) continue;
    if (auto file = placed_file(b[0], b[1], b[2], n, own))
      put[name] = std::move(*file);
  }
  // Files beside the set that are none of it: another program's numbered
  // volume under a recovery part's name, a note, and a copy of a part
  // under a name of no set.
  put["set.r05"] = "Rar!\x1a\x07 not ours";
  put["notes.txt"] = "nothing to do with it";
  put["set.b02.bak"] = versions()[0].files[1];
  return put;
}

// The number a part's or recovery part's name gives.
unsigned number_of(const std::string& name) {
  return static_cast<unsigned>(
      std::stoul(name.substr(name.size() - 2), nullptr, 16));
}

// Beyond what every combine keeps: the rebuilt file is one of the
// versions, whole; and a rebuild that the intact files of a version allow
// is never refused: its data parts under any of its parts' names and its
// recovery parts of distinct numbers under recovery parts' names, as many
// as its parts. A name past its part count is none of the set's.
void check_versions(const folder& before, int code,
                    const combine_oracle& oracle) {
  if (oracle.target())
    check(std::any_of(
        versions().begin(), versions().end(),
        [&](const version& v) { return v.source == oracle.rebuilt_bytes(); }));
  const bool first_name_taken =
      std::any_of(before.begin(), before.end(), [](const auto& file) {
        return kind_of(file.first) == name_kind::data &&
               number_of(file.first) == 1;
      });
  for (const version& v : versions()) {
    std::set<std::size_t> held;
    for (const auto& [name, bytes] : before) {
      const name_kind kind = kind_of(name);
      if (kind == name_kind::other ||
          (kind == name_kind::data && number_of(name) > v.part_count))
        continue;
      for (std::size_t n = 0; n < names; ++n)
        if (!v.files[n].empty() && bytes == v.files[n] &&
            (kind == name_kind::data) == is_data_index(n))
          held.insert(n);
    }
    if (held.size() < v.part_count) continue;
    // A set is looked up by part 1's name, or where that is free by a
    // recovery part of it: without either, the first part cannot be found
    // (message 100, exit 1), as it always could not.
    const bool found_by_recovery =
        std::any_of(held.begin(), held.end(),
                    [](std::size_t n) { return !is_data_index(n); });
    check(code == 0 || (code == 1 && !first_name_taken && !found_by_recovery));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::array<std::uint8_t, header_bytes> header{};
  std::copy_n(data, std::min(size, header_bytes), header.begin());
  own_files own(
      size > header_bytes
          ? std::string_view(reinterpret_cast<const char*>(data) + header_bytes,
                             size - header_bytes)
          : std::string_view());
  const std::uint8_t options = header[0];
  const folder before = fill(header.data(), own);

  memory_file_system files;
  for (const auto& [name, bytes] : before) files.put(name, bytes);
  std::vector<std::string> args{
      "qx", (options & 0x04) != 0 ? "SET.B01" : "set.b01", "-sh"};
  if ((options & 0x01) != 0) args.push_back("-dp");
  std::ostringstream console;
  const int code = qx::run_qx(args, (options & 0x02) != 0, files, console,
                              [] { return cut_time; });
  const std::string shown = console.str();
  // QX_FUZZ_DUMP=folder writes the files the run met there, to run
  // build/qx on them; QX_FUZZ_SHOW=1 shows what a run met and did, for a
  // finding's report.
  if (const char* dump = std::getenv("QX_FUZZ_DUMP"))
    for (const auto& [name, bytes] : before)
      if (std::FILE* f =
              std::fopen((std::string(dump) + "/" + name).c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
      }
  if (std::getenv("QX_FUZZ_SHOW") != nullptr) {
    for (const auto& [name, bytes] : before)
      std::fprintf(stderr, "%-12s %6zu bytes%s\n", name.c_str(), bytes.size(),
                   files.contents(name) == bytes ? "" : ", gone");
    std::fprintf(stderr, "exit %d\n%s", code, shown.c_str());
  }
  // No temporary file is left, named or not.
  check(files.fresh.empty());
  folder after;
  for (const auto& [name, content] : files.files)
    after[name] = std::string(content->data.begin(), content->data.end());
  combine_oracle oracle(before, after, code, shown);
  oracle.check_all();
  check_versions(before, code, oracle);
  return 0;
}
