// Every file operation of a split fails in turn: the run ends with message
// 15 and code 7 (an output) or message 5 and code 1 (the source), or goes
// on to exit 0 with every output complete; the source never changes, and
// no output is ever left half written under its name.
//
// The sweep, for one test source in each test program: that source
// instantiates it with its cases, split_fault_sweep_test.cpp with the
// splits written by one thread, split_fault_sweep_threads_test.cpp with
// those written by several.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "files/native_file_system.h"
#include "support/fault_sweep.h"
#include "support/faulty_file_system.h"
#include "support/fixed_timezone.h"
#include "support/forwarding_file_system.h"
#include "support/patterned.h"
#include "support/reference_parts.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

using files_map = std::map<std::string, std::string>;

constexpr std::int64_t march_2000 = 952689600;  // 2000-03-10 12:00:00 UTC
constexpr std::uint32_t march_2000_dos = 0x286A6000;

struct split_case {
  const char* what;
  std::vector<std::string> options;
  bool old_style;
  bool bin;                  // each part wrapped in its own data.u0k
  bool single;               // all wrapped parts in data.upl
  std::size_t size = 30000;  // of the source, cut into three parts
  unsigned threads = 1;
  unsigned recovery = 0;           // recovery parts (the options ask for them)
  bool named_temporaries = false;  // a file system without unnamed files
};

void PrintTo(const split_case& c, std::ostream* os) {
  *os << c.what;
}

class SplitFaultSweep : public ::testing::TestWithParam<split_case> {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;
  native_file_system real_;
  without_unnamed_files fat_{real_};
  faulty_file_system files_{
      GetParam().named_temporaries ? static_cast<file_system&>(fat_) : real_};
  const std::string source_ = patterned(GetParam().size, 99);
  const std::int32_t split_size_ =
      static_cast<std::int32_t>((GetParam().size + 2) / 3);

  void reset() {
    for (const auto& [name, bytes] : snapshot()) std::remove(name.c_str());
    write_file("data.bin", source_);
    set_mtime("data.bin", march_2000);
  }

  run_result split() {
    std::vector<std::string> args{"data.bin", "-3", "-sh"};
    const auto& extra = GetParam().options;
    args.insert(args.end(), extra.begin(), extra.end());
    return run_in_process(args, false, march_2000, &files_, GetParam().threads);
  }

  // What the split must write, built from the format; without the source's
  // time when it could not be read.
  files_map expected(bool with_time) const {
    const split_case& c = GetParam();
    reference_set ref{source_, split_size_, "data.bin",
                      with_time ? "20000310120000" : "",
                      with_time ? march_2000_dos : 0};
    files_map out;
    std::string upload;
    for (int k = 1; k <= 3; ++k) {
      std::string part = c.old_style ? ref.old_style(k) : ref.new_style(k);
      std::string name = set_file_name("data", 'b', static_cast<unsigned>(k));
      if (!c.bin) {
        out[name] = part;
        continue;
      }
      std::string title = "\r\rPart 0" + std::to_string(k) +
                          "h of 03h of \"data.bin\" (splitsize " +
                          std::to_string(split_size_) + "):\r\r";
      std::string block = reference_bin_block(
          title + "<QX2.00g/20000310 by VORNIK>\r", part, march_2000_dos, name);
      if (c.single)
        upload += block;
      else
        out[set_file_name("data", 'u', static_cast<unsigned>(k))] = block;
    }
    for (unsigned j = 0; j < c.recovery; ++j) {
      const std::string n = std::to_string(j + 1);
      std::string part = reference_recovery_part(ref, j + 1, c.recovery);
      if (!c.bin) {
        out[set_file_name("data", 'r', j + 1)] = part;
        continue;
      }
      std::string title = "\r\rRecovery part 0" + n + "h of 0" +
                          std::to_string(c.recovery) +
                          "h of \"data.bin\" (splitsize " +
                          std::to_string(split_size_) + "):\r\r";
      std::string block = reference_bin_block(
          title + "<QX2.00g/20000310 by VORNIK>\r", part, march_2000_dos,
          set_file_name("data", 'r', j + 1));
      if (c.single)
        upload += block;
      else
        out[set_file_name("data", 'v', j + 1)] = block;
    }
    if (c.single) out["data.upl"] = upload;
    return out;
  }

  // What a failed run left: outputs complete and the first ones of the set
  // (parts are finished in number order, and none after a failure), and a
  // temporary file or its claim only where one could not be removed.
  void expect_finished_in_order(const files_map& left,
                                const files_map& must) const {
    std::size_t finished = 0;
    for (const auto& [name, bytes] : left) {
      if (is_staged_name(name)) {
        EXPECT_TRUE(failed_any(files_, op::remove)) << name;
        continue;
      }
      ASSERT_EQ(1u, must.count(name)) << name;
      EXPECT_TRUE(must.at(name) == bytes) << name << " is not complete";
      ++finished;
    }
    auto it = must.begin();
    for (std::size_t k = 0; k < finished; ++k, ++it)
      EXPECT_EQ(1u, left.count(it->first)) << it->first << " missing";
  }
};

TEST_P(SplitFaultSweep, EveryFaultEndsAsPromised) {
  reset();
  ASSERT_EQ(0, split().exit_code);
  const files_map complete = expected(true);
  files_map written = snapshot();
  written.erase("data.bin");
  ASSERT_EQ(complete, written);
  const files_map timeless = expected(false);

  // One upload file written by offset has its room set aside first, and
  // the sweep fails that too.
  const split_case& c = GetParam();
  EXPECT_EQ(c.single && (c.threads > 1 || c.recovery > 0) ? 1 : 0,
            files_.count({op::reserve}));
  const std::vector<fault> faults = faults_of(files_);
  ASSERT_GT(faults.size(), 20u);
  RecordProperty("fault_points", static_cast<int>(faults.size()));
  for (const fault& f : faults) {
    SCOPED_TRACE(describe(f));
    reset();
    arm(files_, f);
    run_result r = split();
    files_.heal();

    EXPECT_EQ(source_, read_file("data.bin"));
    EXPECT_EQ(march_2000, get_mtime("data.bin"));
    std::vector<int> shown = shell_messages(r.output);
    ASSERT_GE(shown.size(), 2u) << r.output;
    const int last = shown[shown.size() - 2];
    const bool time_lost =
        std::find(shown.begin(), shown.end(), 200) != shown.end();
    const files_map& must = time_lost ? timeless : complete;

    files_map left = snapshot();
    left.erase("data.bin");
    expect_finished_in_order(left, must);
    switch (r.exit_code) {
      case 0:
        for (const auto& [name, bytes] : must)
          EXPECT_EQ(1u, left.count(name)) << name << " missing";
        break;
      case 7:
        EXPECT_EQ(15, last) << r.output;
        break;
      case 1:
        EXPECT_EQ(5, last) << r.output;
        break;
      default:
        ADD_FAILURE() << "exit " << r.exit_code << "\n" << r.output;
    }
  }
}

TEST_P(SplitFaultSweep, FullDiskAtEveryByteCount) {
  reset();
  ASSERT_EQ(0, split().exit_code);
  const files_map complete = expected(true);
  std::size_t total = 0;
  for (const auto& [name, bytes] : complete) total += bytes.size();
  for (std::size_t budget = 0; budget < total;
       budget += std::max<std::size_t>(499, total / 32)) {
    SCOPED_TRACE(budget);
    reset();
    files_.set_write_budget(static_cast<std::int64_t>(budget));
    run_result r = split();
    files_.heal();
    EXPECT_EQ(7, r.exit_code);
    EXPECT_EQ(source_, read_file("data.bin"));
    files_map left = snapshot();
    left.erase("data.bin");
    expect_finished_in_order(left, complete);
  }
}

// The test name of a case: its description, blanks made underscores.
std::string case_name(const ::testing::TestParamInfo<split_case>& info) {
  std::string name = info.param.what;
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

}  // namespace
}  // namespace qx::testing
