#include "common/ends.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <set>

namespace qx {
namespace {

TEST(Ends, EachEndShowsItsMessageAndGivesItsCode) {
  // From the exit-code table of README.md: the message shown last (0: none
  // of its own; what is shown before it comes from the run) and the code.
  struct {
    ending e;
    int message;
    int exit_code;
  } cases[] = {
      {ending::split_done, 0, 0},  // 19 (and 20) shown by the writer
      {ending::combined, 109, 0},
      {ending::usage_shown, 302, 0},
      {ending::banner_shown, 0, 0},
      {ending::too_many_arguments, 302, 9},  // 300 before
      {ending::syntax_error, 302, 10},       // 301 before
      {ending::no_arguments, 302, 11},
      {ending::source_unreadable, 5, 1},
      {ending::template_unreadable, 6, 1},
      {ending::too_short, 7, 2},
      {ending::beyond_count, 9, 8},
      {ending::too_small, 10, 6},
      {ending::cannot_write, 15, 7},
      {ending::too_large, 21, 3},
      {ending::later_part_given, 22, 5},
      {ending::first_part_missing, 100, 1},
      {ending::not_a_part_file, 101, 13},
      {ending::damaged_first_header, 105, 13},
      {ending::cannot_write_temporary, 106, 7},
      {ending::whole_crc_wrong, 108, 14},
      {ending::recovery_count_refused, 25, 16},
      {ending::recovery_style_refused, 26, 17},
      {ending::parts_missing, 112, 12},         // 110 and the list before
      {ending::combined_parts_left, 0, 15},     // 109 and each 113 before
      {ending::combined_not_durable, 114, 15},  // 109 before
      {ending::unexpected, 0, 4},
  };
  std::set<ending> listed;
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.e);
    const ending_row row = row_of(c.e);
    EXPECT_EQ(c.message, row.message) << "end " << n;
    EXPECT_EQ(c.exit_code, row.exit_code) << "end " << n;
    // Only a completed split's code ends without a line break.
    EXPECT_EQ(c.e != ending::split_done, row.line_break) << "end " << n;
    listed.insert(c.e);
  }
  // Every end is listed once: they run from 0 to unexpected.
  EXPECT_EQ(std::size(cases), listed.size());
  EXPECT_EQ(static_cast<std::size_t>(ending::unexpected) + 1, listed.size());
}

}  // namespace
}  // namespace qx
