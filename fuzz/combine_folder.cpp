#include "combine_folder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace qx::fuzzing {
namespace {

std::string lower_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(c));
  return text;
}

bool first_part_name(const std::string& name) {
  return lower_case(name) == "set.b01";
}

// The set values as the combine compares them: the name as headers read.
set_values as_read(set_values v) {
  v.file_name = folded_name(v.file_name);
  return v;
}

}  // namespace

void check(bool holds, int line) {
  if (holds) return;
  std::fprintf(stderr, "invariant of line %d broken\n", line);
  std::abort();
}

name_kind kind_of(const std::string& name) {
  const std::string lower = lower_case(name);
  if (lower.size() != 7 || !lower.starts_with("set.") ||
      !std::isxdigit(static_cast<unsigned char>(lower[5])) ||
      !std::isxdigit(static_cast<unsigned char>(lower[6])) ||
      lower.ends_with("00"))
    return name_kind::other;
  if (lower[4] == 'b') return name_kind::data;
  if (lower[4] == 'r') return name_kind::recovery;
  return name_kind::other;
}

std::string own_files::next() {
  if (done_) return {};
  const std::size_t cut = rest_.find("#~#~");
  std::string file(rest_.substr(0, cut));
  if (cut == std::string_view::npos)
    done_ = true;
  else
    rest_.remove_prefix(cut + 4);
  return file;
}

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

combine_oracle::combine_oracle(const folder& before, const folder& after,
                               int code, const std::string& console)
    : before_(before), after_(after), code_(code), console_(console) {}

void combine_oracle::check_all() {
  check(code_ == 0 || code_ == 1 || code_ == 7 || code_ == 12 || code_ == 13 ||
        code_ == 14 || code_ == 15);
  if (code_ == 0 || code_ == 15) {
    const std::vector<std::string> named = named_by(console_, 109);
    check(named.size() == 1);
    target_ = named[0];
    const auto made = after_.find(*target_);
    check(made != after_.end());
    rebuilt_ = made->second;
  }
  // No temporary file is left, nor any file but the rebuilt one.
  for (const auto& [name, bytes] : after_)
    check(before_.contains(name) || name == target_);
  for (const auto& [name, bytes] : before_) check_file(name, bytes);
  check_kept_files();
}

void combine_oracle::check_file(const std::string& name,
                                const std::string& bytes) {
  // The rebuilt file takes its name whatever had it, as it always has.
  if (name == target_) return;
  const auto left = after_.find(name);
  const bool there = left != after_.end();
  // Nothing is ever written over: a file stays as it was, or goes.
  check(!there || left->second == bytes);
  const name_kind kind = kind_of(name);
  // Files of no name of the set, and those under a recovery part's name
  // that are no recovery part, are none of the combine's business.
  if (kind == name_kind::other ||
      (kind == name_kind::recovery && !has_recovery_magic(bytes))) {
    check(there);
    return;
  }
  if (there) return;
  const auto data = read_intact_data_part(bytes);
  const auto recovery = read_intact_recovery_part(bytes);
  if (!data && !recovery) return;  // damaged, or no part: it may go
  if (legacy_stranger(name, data)) return;
  removed_as_rebuilt(kind, data, recovery);
}

// A file whose own CRCs hold goes only as a part of the set rebuilt.
void combine_oracle::removed_as_rebuilt(
    name_kind kind, const std::optional<intact_data_part>& data,
    const std::optional<intact_recovery_part>& recovery) {
  check(target_.has_value());
  const set_values& v = data ? data->set : recovery->set;
  // A set read on in old-style parts, which say no length, is as long as
  // their data, as the old style always was.
  if (!old_style_parts())
    check(v.total_length == static_cast<std::int64_t>(rebuilt_.size()));
  if (data) {
    check(kind == name_kind::data);
    const auto from =
        static_cast<std::size_t>((data->number - 1) * v.split_size);
    check(rebuilt_.compare(from, data->data.size(), data->data) == 0);
  } else {
    check(kind == name_kind::recovery);
    check(recovery->whole_file_crc == crc32_of(rebuilt_));
  }
  // The files one run removes as the set's are all of one set.
  if (!removed_set_) removed_set_ = as_read(v);
  check(*removed_set_ == as_read(v));
}

bool combine_oracle::old_style_parts() const {
  return std::any_of(before_.begin(), before_.end(), [](const auto& file) {
    return kind_of(file.first) == name_kind::data &&
           file.second.starts_with("ie");
  });
}

// Where no recovery part speaks (its header and slice table sound), part
// 1 decides as it always has, and a later part that names another set
// than any part 1 there is a stranger that goes, whatever its CRCs say:
// the promise is narrowed to that rule. A part of the values of a sound
// part 1 stays.
bool combine_oracle::legacy_stranger(
    const std::string& name,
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

// A file the run names as kept is there as it was (under a spelling of the
// name, which messages give as DOS would).
void combine_oracle::check_kept_files() const {
  for (int note : {29, 30, 31, 33})
    for (const std::string& name : named_by(console_, note)) {
      if (name == target_) continue;
      bool kept = false;
      for (const auto& [placed, bytes] : before_) {
        const auto left = after_.find(placed);
        if (lower_case(placed) == lower_case(name) && left != after_.end() &&
            left->second == bytes)
          kept = true;
      }
      check(kept);
    }
}

}  // namespace qx::fuzzing
