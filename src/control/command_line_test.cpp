/*
 * Feeds lists of words to read_command_line and compares the settings, part selections, split
 * parameter and usage end that come back with an expected outcome. A table row names only what
 * differs from a run without options, so an option that also changes some other compared field
 * fails its row. Selections are written as inclusive spans and expanded to part numbers before
 * they are compared. The language depends on the second argument alone and has a test of its own.
 */
#include "control/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/range.h"

namespace qx {
namespace {

// What a command line should leave behind; the defaults are those of a run
// without options.
struct outcome {
  // The rows use designated initializers, which must keep the order of these members. A row that
  // gives flags replaces this default instead of adding to it, so it has to list OPT_DOS83 again;
  // no option clears that bit, and -w therefore changes nothing.
  std::uint16_t flags = OPT_DOS83;
  bool new_format = true;
  bool quiet = false;
  std::string send_cmd = "";
  std::string send_cmd_file = "";
  std::string upload_name = "";
  // An l behind -d, -l or -sf makes this "\n" and a c makes it "\r\n"; any other letter there
  // leaves it alone.
  std::string line_sep = "\r";
  // Written out instead of taken from default_split_param, so that a changed constant fails the
  // table.
  std::int32_t split_param = 20000;
  // Options read before a stray word stay in force: "-q stray -b" leaves quiet set but never gets
  // to -b. A wrong argument count is found before any option is read, so there the other fields
  // keep their defaults.
  std::optional<ending> usage = std::nullopt;
  // Inclusive spans. A later -r replaces the selection of an earlier one, so "-r 3 -r 5-6" leaves
  // only 5 and 6.
  std::vector<std::pair<int, int>> parts = {{1, 255}};
  // nullopt means that no -p was given, which is not the same as 0, the result of a -p whose word
  // is missing or holds anything but digits.
  std::optional<std::int32_t> recovery_count = std::nullopt;
  bool recovery_range = false;
  // An empty list means that no recovery part is selected, which a strict -pr list can bring
  // about.
  std::vector<std::pair<int, int>> recovery_parts = {{1, 255}};
};

struct line_case {
  // The first entry stands in the file's place; options count from the second on.
  std::vector<std::string> args;  // behind the program name
  outcome want;
};

// Fills head up to total entries with word; a head that is already long enough comes back
// unchanged. The program name is added later, so a total of 14 makes 15 arguments, the most that
// read_command_line accepts, and 15 makes one too many.
std::vector<std::string> with_tail(std::vector<std::string> head,
                                   std::size_t total, const std::string& word) {
  while (head.size() < total) head.push_back(word);
  return head;
}

// Longer than the 279 characters that are kept, so a value stored whole would not equal cut_value.
// Both strings must be defined above the table, which copies them while it is initialized.
const std::string long_value(300, 'v');
const std::string cut_value(279, 'v');

// Some rows are easy to misread. -s and -sf take the next word even if it starts with a minus; -u
// takes it only if it does not. In "--5" the first minus marks the option and the second is the
// sign, giving -5, while "-+3" sets OPT_PAD because + is a key of its own. The count "123456"
// grows to 1, 12, 123 and is held at 1000 from the fourth digit on. "-2147483648" asks for one
// more than 32 signed bits hold and ends at 2147483647.
const line_case cases[] = {
    // Argument count and the stray word.
    {{}, {.usage = ending::no_arguments}},
    {{"file"}, {}},
    {{"-q"}, {}},  // the file name is never examined
    {with_tail({"file", "-q", "-sh"}, 14, "-b"),
     {.flags = OPT_DOS83 | OPT_SHELL | OPT_BIN, .quiet = true}},
    {with_tail({"file", "-q", "-sh"}, 15, "-b"),
     {.usage = ending::too_many_arguments}},
    {{"file", "stray", "-q"}, {.usage = ending::syntax_error}},
    {{"file", "-q", "stray", "-b"},
     {.quiet = true, .usage = ending::syntax_error}},
    {{"file", "", "-q"}, {.usage = ending::syntax_error}},
    // One row of the option table after the other.
    {{"file", "-+"}, {.flags = OPT_DOS83 | OPT_PAD}},
    {{"file", "-b"}, {.flags = OPT_DOS83 | OPT_BIN}},
    {{"file", "-Bogus"}, {.flags = OPT_DOS83 | OPT_BIN}},
    {{"file", "-dp"}, {.flags = OPT_DOS83 | OPT_NODATE | OPT_KEEP}},
    {{"file", "-DP"}, {.flags = OPT_DOS83 | OPT_NODATE | OPT_KEEP}},
    {{"file", "-dl"}, {.line_sep = "\n"}},
    {{"file", "-dC"}, {.line_sep = "\r\n"}},
    {{"file", "-d"}, {}},
    {{"file", "-ll"}, {.line_sep = "\n"}},
    {{"file", "-LC"}, {.line_sep = "\r\n"}},
    {{"file", "-lx"}, {}},
    {{"file", "-l"}, {}},
    {{"file", "-ll", "-lc"}, {.line_sep = "\r\n"}},
    {{"file", "-nd"}, {.flags = OPT_DOS83 | OPT_NODATE}},
    {{"file", "-Ndx"}, {.flags = OPT_DOS83 | OPT_NODATE}},
    {{"file", "-nodate"}, {}},
    {{"file", "-o"}, {.new_format = false}},
    {{"file", "-Old"}, {.new_format = false}},
    {{"file", "-p", "3"}, {.recovery_count = 3}},
    {{"file", "-p", "3x"}, {.recovery_count = 0}},
    // Only the ten digits: the letters and the characters beside them in
    // ASCII refuse the count.
    {{"file", "-p", "1a"}, {.recovery_count = 0}},
    {{"file", "-p", "a1"}, {.recovery_count = 0}},
    {{"file", "-p", "1:"}, {.recovery_count = 0}},
    {{"file", "-p", "/1"}, {.recovery_count = 0}},
    {{"file", "-p", "-1"}, {.recovery_count = 0}},
    {{"file", "-p", "0064"}, {.recovery_count = 64}},
    {{"file", "-p", "123456"}, {.recovery_count = 1000}},
    {{"file", "-p"}, {.recovery_count = 0}},
    // -pr lists are strict: what names no part selects nothing.
    {{"file", "-pr", "2,4-"},
     {.recovery_range = true, .recovery_parts = {{2, 2}, {4, 255}}}},
    {{"file", "-PR", "0-2"},
     {.recovery_range = true, .recovery_parts = {{1, 2}}}},
    {{"file", "-pr", "0"}, {.recovery_range = true, .recovery_parts = {}}},
    {{"file", "-pr", "zz"}, {.recovery_range = true, .recovery_parts = {}}},
    {{"file", "-pr", ""}, {.recovery_range = true, .recovery_parts = {}}},
    {{"file", "-pr"}, {.recovery_range = true, .recovery_parts = {}}},
    {{"file", "-q"}, {.quiet = true}},
    {{"file", "-quiet"}, {.quiet = true}},
    {{"file", "-r", "-4"}, {.flags = OPT_DOS83 | OPT_RANGE, .parts = {{1, 4}}}},
    {{"file", "-R", "x"}, {.flags = OPT_DOS83 | OPT_RANGE, .parts = {{1, 1}}}},
    {{"file", "-r", "3", "-r", "5-6"},
     {.flags = OPT_DOS83 | OPT_RANGE, .parts = {{5, 6}}}},
    {{"file", "-r"}, {}},
    {{"file", "-r", "5", "stray"},
     {.flags = OPT_DOS83 | OPT_RANGE,
      .usage = ending::syntax_error,
      .parts = {{5, 5}}}},
    {{"file", "-s", "s ibm @dl #0"},
     {.flags = OPT_DOS83 | OPT_BIN | OPT_SEND, .send_cmd = "s ibm @dl #0"}},
    {{"file", "-s", "-q"},
     {.flags = OPT_DOS83 | OPT_BIN | OPT_SEND, .send_cmd = "-q"}},
    {{"file", "-s"}, {}},
    {{"file", "-S2", "sp all"},
     {.flags = OPT_DOS83 | OPT_BIN | OPT_SEND | OPT_SEND2,
      .send_cmd = "sp all"}},
    {{"file", "-s2"}, {}},
    {{"file", "-s", "one", "-s", "two"},
     {.flags = OPT_DOS83 | OPT_BIN | OPT_SEND, .send_cmd = "two"}},
    {{"file", "-sf", "head.txt"},
     {.flags = OPT_DOS83 | OPT_BIN | OPT_SEND, .send_cmd_file = "head.txt"}},
    {{"file", "-sfc", "head.txt"},
     {.flags = OPT_DOS83 | OPT_BIN | OPT_SEND,
      .send_cmd_file = "head.txt",
      .line_sep = "\r\n"}},
    {{"file", "-SFL", "-x"},
     {.flags = OPT_DOS83 | OPT_BIN | OPT_SEND,
      .send_cmd_file = "-x",
      .line_sep = "\n"}},
    {{"file", "-sfc"}, {}},
    {{"file", "-sh"}, {.flags = OPT_DOS83 | OPT_SHELL}},
    {{"file", "-Shell"}, {.flags = OPT_DOS83 | OPT_SHELL}},
    {{"file", "-sx"}, {.flags = OPT_DOS83 | OPT_SAMEDIR}},
    {{"file", "-st"}, {.flags = OPT_DOS83 | OPT_SAMEDIR}},
    {{"file", "-t"}, {.flags = OPT_DOS83 | OPT_SAMEDIR}},
    {{"file", "-u"}, {.flags = OPT_DOS83 | OPT_BIN | OPT_UPLOAD_SINGLE}},
    {{"file", "-u", "up.upl"},
     {.flags = OPT_DOS83 | OPT_BIN | OPT_UPLOAD_SINGLE,
      .upload_name = "up.upl"}},
    {{"file", "-u", "-q"},
     {.flags = OPT_DOS83 | OPT_BIN | OPT_UPLOAD_SINGLE, .quiet = true}},
    {{"file", "-u", ""}, {.flags = OPT_DOS83 | OPT_BIN | OPT_UPLOAD_SINGLE}},
    {{"file", "-u2"}, {.flags = OPT_DOS83 | OPT_BIN}},
    {{"file", "-U2x", "dir/part"},
     {.flags = OPT_DOS83 | OPT_BIN, .upload_name = "dir/part"}},
    {{"file", "-ux", "a", "-u2", "b"},
     {.flags = OPT_DOS83 | OPT_BIN | OPT_UPLOAD_SINGLE, .upload_name = "b"}},
    {{"file", "-w"}, {}},
    // Numeric options.
    {{"file", "-5", "-50000"}, {.split_param = 50000}},
    {{"file", "--5"}, {.split_param = -5}},
    {{"file", "-x"}, {}},
    {{"file", "-"}, {}},
    {{"file", "--"}, {}},
    {{"file", "- \t7"}, {.split_param = 7}},
    {{"file", "-+3"}, {.flags = OPT_DOS83 | OPT_PAD}},
    {{"file", "-12k"}, {.split_param = 12}},
    {{"file", "-2147483647"}, {.split_param = 2147483647}},
    {{"file", "--2147483648"}, {.split_param = -2147483647 - 1}},
    {{"file", "-2147483648"}, {.split_param = 2147483647}},
    {{"file", "-99999999999999999999999"}, {.split_param = 2147483647}},
    {{"file", "--2147483649"}, {.split_param = -2147483647 - 1}},
    // Values are held to 279 characters.
    {{"file", "-s", long_value},
     {.flags = OPT_DOS83 | OPT_BIN | OPT_SEND, .send_cmd = cut_value}},
    {{"file", "-sf", long_value},
     {.flags = OPT_DOS83 | OPT_BIN | OPT_SEND, .send_cmd_file = cut_value}},
    {{"file", "-u", long_value},
     {.flags = OPT_DOS83 | OPT_BIN | OPT_UPLOAD_SINGLE,
      .upload_name = cut_value}},
    // Bits only accumulate.
    {{"file", "-b", "-u2", "-s", "c", "-sh", "-+", "-nd", "-dp", "-t", "-o"},
     {.flags = OPT_DOS83 | OPT_BIN | OPT_SEND | OPT_SHELL | OPT_PAD |
               OPT_NODATE | OPT_KEEP | OPT_SAMEDIR,
      .new_format = false,
      .send_cmd = "c"}},
};

// The brackets make empty words and blanks visible in a failure: the words "file" and "" give "qx
// [file] []".
std::string describe(const std::vector<std::string>& args) {
  std::string text = "qx";
  for (const auto& a : args) text += " [" + a + "]";
  return text;
}

// Starts at 1 because entry 0 is no part but the mark that an item was taken, which the default
// list "1-" sets as well. The numbers come out ascending, each once.
std::vector<int> selected(const part_selection& part_wanted) {
  std::vector<int> parts;
  for (std::size_t p = 1; p < part_wanted.size(); ++p)
    if (part_wanted[p] != 0) parts.push_back(static_cast<int>(p));
  return parts;
}

TEST(CommandLine, FillsSettingsAndSplitParameter) {
  for (const auto& c : cases) {
    // Names the row in a failure, since all rows go through the same checks.
    SCOPED_TRACE(describe(c.args));
    // The program name takes index 0, so a row without words still passes one argument and ends in
    // no_arguments.
    std::vector<std::string> argv{"qx"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());

    // false stands for an undefined QX_G, which is why lang_german is expected to be true in every
    // row.
    const command_line got = read_command_line(argv, false);

    const settings& s = got.settings;
    // A usage end is only recorded in the result, neither thrown nor printed, so the remaining
    // fields can be checked for refused command lines too.
    EXPECT_EQ(c.want.usage, got.usage);
    EXPECT_EQ(c.want.split_param, got.split_param);
    EXPECT_EQ(c.want.flags, s.option_flags);
    EXPECT_TRUE(s.lang_german);
    EXPECT_EQ(c.want.new_format, s.new_format);
    EXPECT_EQ(c.want.quiet, s.quiet);
    EXPECT_EQ(c.want.send_cmd, s.send_cmd);
    EXPECT_EQ(c.want.send_cmd_file, s.send_cmd_file);
    EXPECT_EQ(c.want.upload_name, s.upload_name);
    EXPECT_EQ(c.want.line_sep, s.line_sep);
    // The spans of a row have to ascend without overlapping, or the expanded list would differ
    // from the order in which selected collects the parts.
    std::vector<int> want_parts;
    for (auto [first, last] : c.want.parts)
      for (int p = first; p <= last; ++p) want_parts.push_back(p);
    // Checked without -r as well: an -r with no word behind it must leave all 255 parts selected
    // and OPT_RANGE unset.
    EXPECT_EQ(want_parts, selected(got.part_wanted));
    EXPECT_EQ(c.want.recovery_count, s.recovery_count);
    EXPECT_EQ(c.want.recovery_range, s.recovery_range);
    std::vector<int> want_recovery;
    for (auto [first, last] : c.want.recovery_parts)
      for (int p = first; p <= last; ++p) want_recovery.push_back(p);
    EXPECT_EQ(want_recovery, selected(got.recovery_wanted));
  }
}

// The argument is the opposite of the setting: a defined QX_G turns lang_german off. No option
// touches the setting, so a bare file name is enough for both calls.
TEST(CommandLine, QxGMakesItEnglish) {
  EXPECT_TRUE(read_command_line({"qx", "file"}, false).settings.lang_german);
  EXPECT_FALSE(read_command_line({"qx", "file"}, true).settings.lang_german);
}

}  // namespace
}  // namespace qx
