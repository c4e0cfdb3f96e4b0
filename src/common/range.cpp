#include "common/range.h"

#include <algorithm>
#include <optional>
#include <string>

#include "files/char_classes.h"
#include "files/names.h"

namespace qx {
namespace {

// Reads one number the way "%03x" does: blanks skipped, then at most three
// characters of an optional sign, an optional "0x" and hex digits. Moves pos
// behind what it took; nullopt when no number stands there.
std::optional<int> read_hex(std::string_view item, std::size_t& pos) {
  constexpr std::size_t width = 3;
  std::size_t at = pos;
  while (at < item.size() && is_white_space(item[at])) ++at;
  std::size_t taken = 0;
  auto room = [&] { return taken < width && at < item.size(); };
  bool negative = false;
  if (room() && (item[at] == '+' || item[at] == '-')) {
    negative = item[at] == '-';
    ++at, ++taken;
  }
  bool any = false;
  if (room() && item[at] == '0' && taken + 1 < width && at + 1 < item.size() &&
      (item[at + 1] == 'x' || item[at + 1] == 'X')) {
    at += 2, taken += 2;
    any = true;
  }
  int value = 0;
  while (room() && hex_digit_value(item[at]) >= 0) {
    value = value * 16 + hex_digit_value(item[at]);
    ++at, ++taken;
    any = true;
  }
  if (!any) return std::nullopt;
  pos = at;
  return negative ? -value : value;
}

// b01..bff name the parts by their file extension.
int reduce(int n) {
  return n > 0xB00 && n < 0xC00 ? n - 0xB00 : n;
}

void take_item(part_selection& part_wanted, std::string_view item,
               range_rule rule) {
  int first = 0;
  int last = 0;
  // Whether the item itself names a part: a number from 1 up, or a number
  // before an open end ("0-"). The rules for 0 below make part 1 of any
  // other item.
  bool names_a_part = false;
  if (item.front() == '-') {
    std::size_t pos = 1;
    last = reduce(read_hex(item, pos).value_or(0));
    names_a_part = last > 0;
    first = 1;
  } else {
    std::size_t pos = 0;
    if (auto a = read_hex(item, pos)) {
      first = reduce(*a);
      names_a_part = first > 0 || item.back() == '-';
      if (pos < item.size() && item[pos] == '-') {
        ++pos;
        if (auto b = read_hex(item, pos)) {
          last = reduce(*b);
          names_a_part = names_a_part || last > 0;
          if (last == 0) last = 1;
        }
      }
    }
    if (item.back() == '-') last = 0xFF;
  }
  part_wanted[0] = 1;
  if (rule == range_rule::strict && !names_a_part) return;
  // A number with a minus sign of its own counts as 0, so it falls under
  // the rules for 0 below; nothing outside entries 0..255 is ever touched.
  first = std::clamp(first, 0, 255);
  last = std::clamp(last, 0, 255);
  if (first == 0) first = 1;
  if (last == 0) last = first;
  if (last < first) std::swap(first, last);
  std::fill(part_wanted.begin() + first, part_wanted.begin() + last + 1, 1);
}

}  // namespace

void parse_range(part_selection& part_wanted, std::string_view text,
                 range_rule rule) {
  const std::string list(text.substr(0, name_text_limit));
  part_wanted.fill(0);
  bool any_item = false;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string_view item(list.data() + start, end - start);
    if (!item.empty()) {
      take_item(part_wanted, item, rule);
      any_item = true;
    }
    start = end + 1;
  }
  if (!any_item && rule == range_rule::lenient)
    std::fill(part_wanted.begin() + 1, part_wanted.end(), 1);
}

}  // namespace qx
