// The plan of a split: compute_plan's counts, sizes and refusals from the
// length and the split parameter alone, then plan_split over sources in a
// file system in memory, the plan it fixes, the plan it reports in shell
// mode, and the sources it refuses.
#include "split/split_plan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "common/range.h"
#include "common/run_services.h"
#include "common/settings.h"
#include "control/resolve_source.h"
#include "support/memory_file_system.h"
#include "support/patterned.h"
#include "support/reference_parts.h"
#include "support/step_run.h"

namespace qx {
namespace {

part_selection all_parts() {
  part_selection s{};
  s.fill(1);
  return s;
}

TEST(ComputePlan, CountsAndSizes) {
  struct {
    std::int64_t length;
    std::int32_t param;
    std::int32_t count;
    std::int32_t size;
  } cases[] = {
      {100000, 20000, 5, 20000},
      {100000, 5, 5, 20000},
      {100000, 7, 7, 14286},
      {100000, 50000, 2, 50000},
      {100000, 256, 10, 10000},
      {100000, 0, 10, 10000},
      {6000000, 20000, 200, 30000},
      {5099999, 20000, 255, 20000},
      {5100000, 20000, 170, 30000},
      {20001, 20000, 2, 20000},
      {9999, 2, 2, 5000},
      {2147483647, 20000, 255, 8430000},
      {2147483647, 2, 2, 1073741824},
  };
  for (const auto& c : cases) {
    plan_outcome out = compute_plan(c.length, c.param, all_parts());
    EXPECT_EQ(plan_refusal::none, out.refusal) << c.length << " " << c.param;
    EXPECT_FALSE(out.plan.no_split);
    EXPECT_EQ(c.count, out.plan.part_count) << c.length << " " << c.param;
    EXPECT_EQ(c.size, out.plan.split_size) << c.length << " " << c.param;
  }
}

TEST(ComputePlan, WholeFileMode) {
  struct {
    std::int64_t length;
    std::int32_t param;
  } cases[] = {{100000, 1}, {20000, 20000}, {3000, 20000},
               {0, 20000},  {0, 0},         {4999, 1}};
  for (const auto& c : cases) {
    plan_outcome out = compute_plan(c.length, c.param, all_parts());
    EXPECT_EQ(plan_refusal::none, out.refusal);
    EXPECT_TRUE(out.plan.no_split) << c.length << " " << c.param;
    EXPECT_EQ(1, out.plan.part_count);
    EXPECT_EQ(c.length, out.plan.split_size);
  }
}

TEST(ComputePlan, Refusals) {
  part_selection nine_up{};
  for (std::size_t j = 9; j <= 255; ++j) nine_up[j] = 1;
  struct {
    std::int64_t length;
    std::int32_t param;
    const part_selection& wanted;
    plan_refusal refusal;
  } cases[] = {
      {3000, 2, all_parts(), plan_refusal::too_short},
      {100000, 30, all_parts(), plan_refusal::too_small},
      {100000, 255, all_parts(), plan_refusal::too_small},
      {5000, 2, all_parts(), plan_refusal::too_small},
      {100000, 20000, nine_up, plan_refusal::beyond_count},
      {100000, -5, all_parts(), plan_refusal::beyond_count},
      {4000, -5, all_parts(), plan_refusal::too_short},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.refusal, compute_plan(c.length, c.param, c.wanted).refusal)
        << c.length << " " << c.param;
}

TEST(ComputePlan, WantedRange) {
  part_selection two_three{};
  two_three[2] = two_three[3] = 1;
  plan_outcome out = compute_plan(100000, 20000, two_three);
  EXPECT_EQ(2, out.plan.first_wanted);
  EXPECT_EQ(3, out.plan.last_wanted);
}

using testing::memory_file_system;
using testing::patterned;
using testing::reference_set;

// Every run here is in shell mode, with the 8.3 names always in force.
constexpr std::uint16_t shell_options = OPT_DOS83 | OPT_SHELL;

part_selection parts_from(int first, int last) {
  part_selection wanted{};
  for (int j = first; j <= last; ++j) wanted[static_cast<std::size_t>(j)] = 1;
  return wanted;
}

settings shell_settings(std::uint16_t options) {
  settings s;
  s.option_flags = static_cast<std::uint16_t>(shell_options | options);
  return s;
}

auto fields(const settings& s) {
  return std::tie(s.option_flags, s.lang_german, s.new_format, s.quiet,
                  s.send_cmd, s.send_cmd_file, s.upload_name, s.line_sep);
}

struct planned : testing::step_outcome {
  split_plan plan;
};

// Resolves and plans the source name as the driver does.
planned plan_in_memory(memory_file_system& fs, const std::string& name,
                       const settings& s, const part_selection& wanted,
                       std::int32_t split_param) {
  split_plan plan;
  testing::step_outcome step =
      testing::run_step(fs, print_mode_of(s), [&](run_services& run) {
        plan = plan_split(run, s, wanted, resolve_source(fs, name), split_param)
                   .source.plan;
      });
  return {std::move(step), plan};
}

TEST(PlanSplit, PlansAndTheirReport) {
  struct {
    std::string name;
    std::size_t length;
    std::int32_t param;
    std::uint16_t options;  // besides shell_options
    int first, last;        // the parts selected
    bool no_split;
    std::int32_t part_count, split_size;
    int first_wanted, last_wanted;
    std::uint16_t plan_options;  // besides shell_options
    std::string console;
  } cases[] = {
      // The whole file: -1, or a file no larger than the part size, even
      // below the least part size, even empty. It is written once, wrapped
      // and into one upload file, whatever the range says; no plan shows.
      {"whole.dat", 100000, 1, 0, 1, 255, true, 1, 100000, 1, 1,
       OPT_BIN | OPT_UPLOAD_SINGLE, ""},
      {"whole.dat", 20000, 20000, 0, 1, 255, true, 1, 20000, 1, 1,
       OPT_BIN | OPT_UPLOAD_SINGLE, ""},
      {"whole.dat", 3000, 20000, 0, 1, 255, true, 1, 3000, 1, 1,
       OPT_BIN | OPT_UPLOAD_SINGLE, ""},
      {"whole.dat", 0, 20000, 0, 1, 255, true, 1, 0, 1, 1,
       OPT_BIN | OPT_UPLOAD_SINGLE, ""},
      {"whole.dat", 100000, 1, OPT_RANGE | OPT_SEND | OPT_KEEP, 2, 3, true, 1,
       100000, 1, 1, OPT_SEND | OPT_KEEP | OPT_BIN | OPT_UPLOAD_SINGLE, ""},
      // A count, then sizes; 0A and FF in hex, upper case.
      {"count.dat", 100000, 7, 0, 1, 255, false, 7, 14286, 1, 7, 0,
       "[QX]:11 \"count.dat\"\n[QX]:13 07 14286\n"},
      {"size.dat", 100000, 20000, 0, 1, 255, false, 5, 20000, 1, 5, 0,
       "[QX]:11 \"size.dat\"\n[QX]:13 05 20000\n"},
      {"size.dat", 100000, 256, 0, 1, 255, false, 10, 10000, 1, 10, 0,
       "[QX]:11 \"size.dat\"\n[QX]:13 0A 10000\n"},
      {"size.dat", 5099999, 20000, 0, 1, 255, false, 255, 20000, 1, 255, 0,
       "[QX]:11 \"size.dat\"\n[QX]:13 FF 20000\n"},
      {"size.dat", 20001, 20000, 0, 1, 255, false, 2, 20000, 1, 2, 0,
       "[QX]:11 \"size.dat\"\n[QX]:13 02 20000\n"},
      // A later part's name on a file that is no part is split as any other.
      {"x.b02", 30000, 20000, 0, 1, 255, false, 2, 20000, 1, 2, 0,
       "[QX]:11 \"x.b02\"\n[QX]:13 02 20000\n"},
      // A range: its first and last part, the last held at the count.
      {"range.dat", 100000, 20000, OPT_RANGE, 2, 3, false, 5, 20000, 2, 3,
       OPT_RANGE, "[QX]:11 \"range.dat\"\n[QX]:13 05 20000\n[QX]:14 \n"},
      {"range.dat", 100000, 20000, OPT_RANGE, 3, 255, false, 5, 20000, 3, 5,
       OPT_RANGE, "[QX]:11 \"range.dat\"\n[QX]:13 05 20000\n[QX]:14 \n"},
      // A name of more than 30 characters puts the plan on a line of its own.
      {std::string(26, 'n') + ".dat", 100000, 5, 0, 1, 255, false, 5, 20000, 1,
       5, 0,
       "[QX]:11 \"" + std::string(26, 'n') + ".dat\"\n[QX]:13 05 20000\n"},
      {std::string(27, 'n') + ".dat", 100000, 5, 0, 1, 255, false, 5, 20000, 1,
       5, 0,
       "[QX]:11 \"" + std::string(27, 'n') +
           ".dat\"\n[QX]:12 \n[QX]:13 05 20000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.length) + " " +
                 std::to_string(c.param));
    memory_file_system fs;
    const std::string source = patterned(c.length, 11);
    fs.put(c.name, source);
    const settings s = shell_settings(c.options);
    const settings before = s;
    planned p =
        plan_in_memory(fs, c.name, s, parts_from(c.first, c.last), c.param);
    EXPECT_EQ(std::nullopt, p.exit_code);
    EXPECT_EQ(c.console, p.console);
    EXPECT_EQ(static_cast<std::int32_t>(c.length), p.plan.file_length);
    EXPECT_EQ(c.no_split, p.plan.no_split);
    EXPECT_EQ(c.part_count, p.plan.part_count);
    EXPECT_EQ(c.split_size, p.plan.split_size);
    EXPECT_EQ(c.first_wanted, p.plan.first_wanted);
    EXPECT_EQ(c.last_wanted, p.plan.last_wanted);
    EXPECT_EQ(shell_options | c.plan_options, p.plan.option_flags);
    // The plan keeps what it changes; the settings stay as they were.
    EXPECT_TRUE(fields(before) == fields(s));
    // Planning writes nothing.
    EXPECT_EQ(1u, fs.files.size());
    EXPECT_EQ(source, fs.contents(c.name));
    EXPECT_TRUE(fs.fresh.empty());
  }
}

TEST(PlanSplit, RefusalsEndTheRun) {
  const reference_set set{patterned(30000, 3), 10000, "x.dat", "20000310120000",
                          0x286A6000};
  struct {
    std::string name;
    std::string bytes;
    std::int32_t param;
    std::uint16_t options;  // besides shell_options
    int first, last;        // the parts selected
    int exit_code;
    std::string console;
  } cases[] = {
      {"short.dat", patterned(4999, 1), 2, 0, 1, 255, 2,
       "[QX]:7 4999\n[QX]:0 2\n\n"},
      {"small.dat", patterned(5000, 1), 2, 0, 1, 255, 6,
       "[QX]:10 2500\n[QX]:0 6\n\n"},
      {"small.dat", patterned(100000, 1), 30, 0, 1, 255, 6,
       "[QX]:10 3334\n[QX]:0 6\n\n"},
      {"beyond.dat", patterned(100000, 1), 20000, OPT_RANGE, 9, 255, 8,
       "[QX]:9 \n[QX]:0 8\n\n"},
      {"beyond.dat", patterned(100000, 1), -5, 0, 1, 255, 8,
       "[QX]:9 \n[QX]:0 8\n\n"},
      // A later part given for its first is not cut, in either style.
      {"x.b02", set.new_style(2), 20000, 0, 1, 255, 5,
       "[QX]:22 \"x.b02\" \"x.b01\"\n[QX]:0 5\n\n"},
      {"x.b03", set.old_style(3), 20000, 0, 1, 255, 5,
       "[QX]:22 \"x.b03\" \"x.b01\"\n[QX]:0 5\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.bytes.size()) + " " +
                 std::to_string(c.param));
    memory_file_system fs;
    fs.put(c.name, c.bytes);
    const settings s = shell_settings(c.options);
    const settings before = s;
    planned p =
        plan_in_memory(fs, c.name, s, parts_from(c.first, c.last), c.param);
    EXPECT_EQ(c.exit_code, p.exit_code);
    EXPECT_EQ(c.console, p.console);
    EXPECT_TRUE(fields(before) == fields(s));
    EXPECT_EQ(1u, fs.files.size());
    EXPECT_EQ(c.bytes, fs.contents(c.name));
    EXPECT_TRUE(fs.fresh.empty());
  }
}

}  // namespace
}  // namespace qx
