/*
 * Maps each way a run can end to its last message, its exit code and its line-break flag. The
 * facts stand in one constexpr table, and a check at compile time proves that each row sits at the
 * index of its enumerator's value. row_of relies on that proof: it indexes the table directly and
 * compares no names.
 */
#include "common/ends.h"

#include <array>
#include <cstddef>

namespace qx {
namespace {

struct named_row {
  ending name;
  ending_row row;
};

// clang-format off
constexpr named_row rows[] = {
    {ending::split_done,             {0,   0,  false}},
    {ending::combined,               {109, 0,  true}},
    {ending::usage_shown,            {302, 0,  true}},
    {ending::banner_shown,           {0,   0,  true}},
    {ending::too_many_arguments,     {302, 9,  true}},
    {ending::syntax_error,           {302, 10, true}},
    {ending::no_arguments,           {302, 11, true}},
    {ending::source_unreadable,      {5,   1,  true}},
    {ending::template_unreadable,    {6,   1,  true}},
    {ending::too_short,              {7,   2,  true}},
    {ending::beyond_count,           {9,   8,  true}},
    {ending::too_small,              {10,  6,  true}},
    {ending::cannot_write,           {15,  7,  true}},
    {ending::too_large,              {21,  3,  true}},
    {ending::later_part_given,       {22,  5,  true}},
    {ending::first_part_missing,     {100, 1,  true}},
    {ending::not_a_part_file,        {101, 13, true}},
    {ending::damaged_first_header,   {105, 13, true}},
    {ending::cannot_write_temporary, {106, 7,  true}},
    {ending::whole_crc_wrong,        {108, 14, true}},
    {ending::parts_missing,          {112, 12, true}},
    {ending::combined_parts_left,    {0,   15, true}},
    {ending::combined_not_durable,   {114, 15, true}},
    {ending::recovery_count_refused,   {25,  16, true}},
    {ending::recovery_style_refused, {26,  17, true}},
    {ending::unexpected,             {0,   4,  true}},
};
// clang-format on

// The table lists the ends in the order of their names, one row each.
constexpr bool in_order() {
  // Two rows swapped would give each end the other's message and code, so each name must equal its
  // index: too_short has the value 9 and stands in row 9.
  for (std::size_t i = 0; i < std::size(rows); ++i)
    if (static_cast<std::size_t>(rows[i].name) != i) return false;
  // The loop alone would accept a table that lacks its last rows. This holds while unexpected is
  // the last enumerator: 25 + 1 equals 26 rows.
  return static_cast<std::size_t>(ending::unexpected) + 1 == std::size(rows);
}
static_assert(in_order());

}  // namespace

ending_row row_of(ending e) {
  // The index is not checked here, so e must be a declared enumerator.
  return rows[static_cast<std::size_t>(e)].row;
}

}  // namespace qx
