#include "common/range.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qx {
namespace {

using spans = std::vector<std::pair<int, int>>;

// The parts 1..255 that spans name, each span first..last inclusive.
std::vector<int> parts_of(const spans& s) {
  std::vector<int> parts;
  for (auto [first, last] : s)
    for (int p = first; p <= last; ++p) parts.push_back(p);
  return parts;
}

std::vector<int> selected(const part_selection& part_wanted) {
  std::vector<int> parts;
  for (std::size_t p = 1; p < part_wanted.size(); ++p) {
    EXPECT_LE(part_wanted[p], 1) << "entry " << p;
    if (part_wanted[p] != 0) parts.push_back(static_cast<int>(p));
  }
  return parts;
}

struct range_case {
  std::string list;
  spans parts;
  /// What range_rule::strict selects, where it is not the same.
  std::optional<spans> strict = std::nullopt;
};

TEST(ParseRange, SelectsTheListedParts) {
  const range_case cases[] = {
      {"1-", {{0x01, 0xFF}}},
      {"9-f,3C-,-4,2", {{0x01, 0x04}, {0x09, 0x0F}, {0x3C, 0xFF}}},
      {"b03-b05", {{0x03, 0x05}}},
      {"b05", {{0x05, 0x05}}},
      {"b05-", {{0x05, 0xFF}}},
      {"-b05", {{0x01, 0x05}}},
      {"ff-1", {{0x01, 0xFF}}},
      {"5-0", {{0x01, 0x05}}},
      {"0", {{0x01, 0x01}}, spans{}},
      {"-0", {{0x01, 0x01}}, spans{}},
      {"-", {{0x01, 0x01}}, spans{}},
      {"x", {{0x01, 0x01}}, spans{}},
      {"1ff", {{0xFF, 0xFF}}},
      {"b00", {{0xFF, 0xFF}}},
      {"bff", {{0xFF, 0xFF}}},
      {"c01", {{0xFF, 0xFF}}},
      {"1234", {{0xFF, 0xFF}}},
      {"1-3,,5-6", {{0x01, 0x03}, {0x05, 0x06}}},
      {"a-B", {{0x0A, 0x0B}}},
      {" 7", {{0x07, 0x07}}},
      {",", {{0x01, 0xFF}}, spans{}},
      {"", {{0x01, 0xFF}}, spans{}},
      // Three characters at most, an optional sign and "0x" among them.
      {"+5", {{0x05, 0x05}}},
      {"0x5", {{0x05, 0x05}}},
      {"0x12", {{0x01, 0x01}}},
      {"1234-5", {{0xFF, 0xFF}}},
      {"bf0-b0a", {{0x0A, 0xF0}}},
      // The second number may follow blanks, the "-" may not.
      {"5- 3", {{0x03, 0x05}}},
      {"5 -3", {{0x05, 0x05}}},
      {"5-x", {{0x05, 0x05}}},
      {"5-3 -", {{0x05, 0xFF}}},
      // A number with a minus sign of its own counts as 0.
      {"--5", {{0x01, 0x01}}, spans{}},
      {"5--3", {{0x05, 0x05}}},
      {" -4", {{0x01, 0x01}}, spans{}},
      {"-fff", {{0x01, 0xFF}}},
      // Strictly, only an item's own numbers name parts: a 0 only before
      // an open end or as the other end of a range.
      {"0-", {{0x01, 0xFF}}},
      {"0-3", {{0x01, 0x03}}},
      {"x-", {{0x01, 0xFF}}, spans{}},
      {"0-0", {{0x01, 0x01}}, spans{}},
      {"0,x,5", {{0x01, 0x01}, {0x05, 0x05}}, spans{{0x05, 0x05}}},
  };
  for (const auto& c : cases) {
    part_selection part_wanted{};
    parse_range(part_wanted, c.list);
    EXPECT_EQ(parts_of(c.parts), selected(part_wanted))
        << "\"" << c.list << "\"";
    parse_range(part_wanted, c.list, range_rule::strict);
    EXPECT_EQ(parts_of(c.strict.value_or(c.parts)), selected(part_wanted))
        << "\"" << c.list << "\" strictly";
  }
}

TEST(ParseRange, EntryZeroMarksThatAnItemWasTaken) {
  part_selection part_wanted{};
  parse_range(part_wanted, "7");
  EXPECT_EQ(1, part_wanted[0]);
  parse_range(part_wanted, ",,");
  EXPECT_EQ(0, part_wanted[0]);
}

TEST(ParseRange, LaterListReplacesEarlier) {
  part_selection part_wanted{};
  parse_range(part_wanted, "1-");
  parse_range(part_wanted, "3,7-8");
  EXPECT_EQ(parts_of({{3, 3}, {7, 8}}), selected(part_wanted));
}

TEST(ParseRange, ReadsOnlyTheFirst279Characters) {
  std::string list(277, ',');
  list += "57";  // 279 characters: the whole number is read
  part_selection part_wanted{};
  parse_range(part_wanted, list);
  EXPECT_EQ(parts_of({{0x57, 0x57}}), selected(part_wanted));
  list.insert(0, ",");  // the "7" is now character 280
  parse_range(part_wanted, list);
  EXPECT_EQ(parts_of({{0x05, 0x05}}), selected(part_wanted));
}

}  // namespace
}  // namespace qx
