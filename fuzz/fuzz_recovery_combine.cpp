// A whole combine in memory over a folder that the fuzzer fills: under
// the names of a set's data parts and recovery parts (set.b01 ... set.b03,
// set.r01 ... set.r03, in either case, and two more spellings of any of
// them) it puts the files of the set as the split cuts them, or those of
// another cut or version of set.bin, damaged copies of them, or bytes of
// its own, their CRCs written anew or not. Whatever stands there, the
// oracle below holds: its checks of every file are made here from the file
// format (file_facts.h), never by the combine's own code.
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

#include "control/run.h"
#include "file_facts.h"
#include "support/memory_file_system.h"

namespace {

using namespace qx::fuzzing;
using qx::testing::memory_file_system;

// Aborts on a broken invariant, naming the line that states it.
void check(bool holds, int line = __builtin_LINE()) {
  if (holds) return;
  std::fprintf(stderr, "invariant of line %d broken\n", line);
  std::abort();
}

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

// What a file name is to the set: a data part's (0-2) or a recovery part's
// (3-5) place, set.r05 (a recovery name the set does not reach), or none.
enum class name_kind { data, recovery, other };

name_kind kind_of(const std::string& name) {
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  if (lower.size() == 7 && lower.starts_with("set.") && lower[5] == '0') {
    if (lower[4] == 'b' && lower[6] >= '1' && lower[6] <= '3')
      return name_kind::data;
    if (lower[4] == 'r' && lower[6] >= '1' && lower[6] <= '5')
      return name_kind::recovery;
  }
  return name_kind::other;
}

bool first_part_name(const std::string& name) {
  return kind_of(name) == name_kind::data && name.back() == '1';
}

// The fuzzer's own files, cut at "#~#~", handed out in turn; empty files
// once they run out.
class own_files {
 public:
  explicit own_files(std::string_view rest) : rest_(rest) {}
  std::string next() {
    if (done_) return {};
    const std::size_t cut = rest_.find("#~#~");
    std::string file(rest_.substr(0, cut));
    if (cut == std::string_view::npos)
      done_ = true;
    else
      rest_.remove_prefix(cut + 4);
    return file;
  }

 private:
  std::string_view rest_;
  bool done_ = false;
};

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
using folder = std::map<std::string, std::string>;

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

// The names the console's shell lines give for message n, in order.
std::vector<std::string> named_by(const std::string& console, int n) {
  std::vector<std::string> found;
  const std::string tag = "[QX]:" + std::to_string(n) + " \"";
  for (std::size_t at = console.find(tag); at != std::string::npos;
       at = console.find(tag, at + 1)) {
    const std::size_t start = at + tag.size();
    const std::size_t end = console.find('"', start);
    if (end != std::string::npos)
      found.push_back(console.substr(start, end - start));
  }
  return found;
}

// The set values the combine compares: the name as headers are read.
set_values as_read(set_values v) {
  v.file_name = folded_name(v.file_name);
  return v;
}

// The checks of one run, over the folder before and after it.
class oracle {
 public:
  oracle(const folder& before, const memory_file_system& after, int code,
         const std::string& console)
      : before_(before), after_(after), code_(code), console_(console) {}

  void check_all() {
    check(code_ == 0 || code_ == 1 || code_ == 7 || code_ == 12 ||
          code_ == 13 || code_ == 14 || code_ == 15);
    // No temporary file is left, nor any file but the rebuilt one.
    check(after_.fresh.empty());
    const bool rebuilt = code_ == 0 || code_ == 15;
    if (rebuilt) check_rebuilt_file();
    for (const auto& [name, content] : after_.files)
      check(before_.contains(name) || (rebuilt && name == target_));
    for (const auto& [name, bytes] : before_) check_file(name, bytes, rebuilt);
    check_kept_files();
    check_rebuilds_allowed();
  }

 private:
  std::optional<std::string> now(const std::string& name) const {
    return after_.contents(name);
  }

  // The rebuilt file, under the name message 109 gives, is one of the
  // versions of set.bin, whole.
  void check_rebuilt_file() {
    const std::vector<std::string> named = named_by(console_, 109);
    check(named.size() == 1);
    target_ = named[0];
    const std::optional<std::string> made = now(target_);
    check(made.has_value());
    rebuilt_ = *made;
    check(std::any_of(versions().begin(), versions().end(),
                      [&](const version& v) { return v.source == rebuilt_; }));
  }

  void check_file(const std::string& name, const std::string& bytes,
                  bool rebuilt) {
    // The rebuilt file takes its name whatever had it, as it always has.
    if (rebuilt && name == target_) return;
    const std::optional<std::string> left = now(name);
    // Nothing is ever written over: a file stays as it was, or goes.
    check(!left || *left == bytes);
    const name_kind kind = kind_of(name);
    // Files of no name of the set, and those under a recovery part's name
    // that are no recovery part, are none of the combine's business.
    if (kind == name_kind::other ||
        (kind == name_kind::recovery && !has_recovery_magic(bytes))) {
      check(left.has_value());
      return;
    }
    if (left) return;
    const auto data = read_intact_data_part(bytes);
    const auto recovery = read_intact_recovery_part(bytes);
    if (!data && !recovery) return;  // damaged, or no part: it may go
    // A file whose own CRCs hold goes only as a part of the set rebuilt.
    if (legacy_stranger(name, data)) return;
    check(rebuilt);
    if (data) {
      check(kind == name_kind::data);
      const set_values& v = data->set;
      check(v.total_length == static_cast<std::int64_t>(rebuilt_.size()));
      const auto from =
          static_cast<std::size_t>((data->number - 1) * v.split_size);
      check(rebuilt_.compare(from, data->data.size(), data->data) == 0);
      same_set(as_read(v));
    } else {
      check(kind == name_kind::recovery);
      check(recovery->set.total_length ==
            static_cast<std::int64_t>(rebuilt_.size()));
      check(recovery->whole_file_crc == crc32_of(rebuilt_));
      same_set(as_read(recovery->set));
    }
  }

  // The files one run removes as the set's are all of one set.
  void same_set(const set_values& v) {
    if (!removed_set_) removed_set_ = v;
    check(*removed_set_ == v);
  }

  // Where no recovery part speaks (its header and slice table sound),
  // part 1 decides as it always has, and a later part that names another
  // set than any part 1 there is a stranger that goes, whatever its CRCs
  // say: the promise is narrowed to that rule. A part of the values of a
  // sound part 1 stays.
  bool legacy_stranger(const std::string& name,
                       const std::optional<intact_data_part>& data) const {
    if (!data || first_part_name(name)) return false;
    for (const auto& [other, bytes] : before_) {
      if (kind_of(other) == name_kind::recovery &&
          read_speaking_recovery_part(bytes))
        return false;
      if (first_part_name(other))
        if (auto first = read_intact_data_part(bytes);
            first && as_read(first->set) == as_read(data->set))
          return false;
    }
    return true;
  }

  // A file the run names as kept is there as it was.
  void check_kept_files() const {
    for (int note : {29, 30, 31, 33})
      for (const std::string& name : named_by(console_, note)) {
        if (name == target_) continue;
        bool there = false;
        for (const auto& [placed, bytes] : before_)
          if (same_letters(placed, name) && now(placed) == bytes) there = true;
        check(there);
      }
  }

  static bool same_letters(const std::string& a, const std::string& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return std::tolower(x) == std::tolower(y); });
  }

  // A rebuild that the intact files of a version allow is never refused:
  // its data parts under any part's name and its recovery parts of
  // distinct numbers under recovery parts' names, as many as its parts.
  void check_rebuilds_allowed() const {
    for (const version& v : versions()) {
      std::set<std::size_t> held;
      for (const auto& [name, bytes] : before_) {
        const name_kind kind = kind_of(name);
        for (std::size_t n = 0; n < names; ++n)
          if (!v.files[n].empty() && bytes == v.files[n] &&
              (kind == name_kind::data) == is_data_index(n) &&
              kind != name_kind::other)
            held.insert(n);
      }
      if (held.size() >= v.part_count) check(code_ == 0);
    }
  }

  const folder& before_;
  const memory_file_system& after_;
  int code_;
  const std::string& console_;
  std::string target_;
  std::string rebuilt_;
  std::optional<set_values> removed_set_;
};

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
  // QX_FUZZ_SHOW=1 shows what a run met and did, for a finding's report.
  if (std::getenv("QX_FUZZ_SHOW") != nullptr) {
    for (const auto& [name, bytes] : before)
      std::fprintf(stderr, "%-12s %6zu bytes%s\n", name.c_str(), bytes.size(),
                   files.contents(name) == bytes ? "" : ", gone");
    std::fprintf(stderr, "exit %d\n%s", code, shown.c_str());
  }
  oracle(before, files, code, shown).check_all();
  return 0;
}
