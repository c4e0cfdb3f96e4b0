// Every file operation of a combine fails in turn: the run ends with its
// promised message and code and every part still there as it was, or with
// the file complete under its name (exit 0, or 15 when parts that could not
// be erased stay); never with a part lost and no file, and never with part
// of a file under the target name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/native_file_system.h"
#include "files/staged_file.h"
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

constexpr std::int64_t march_2000 = 952689600;  // 2000-03-10 12:00:00 UTC

struct combine_case {
  const char* what;
  const char* styles;        // n or o for each of the three parts
  std::size_t size = 30000;  // of the file they rebuild
  std::vector<std::string> options = {};
  std::string target = "data.bin";  // and its temporary name beside it
  std::string temporary = "data.$in";
  unsigned recovery = 0;  // recovery parts beside the set
  int lost = 0;           // a part that is not there, rebuilt from them
  bool named_temporaries = false;  // a file system without unnamed files
};

void PrintTo(const combine_case& c, std::ostream* os) {
  *os << c.what;
}

const combine_case cases[] = {
    {"new_style", "nnn"},
    {"old_style", "ooo"},
    {"mixed", "non"},
    // Parts larger than the buffers: reads and writes fall mid-part.
    {"large", "non", 3000000},
    // A file past the write-back step: its write-back starts during the copy.
    {"written_back", "nnn", static_cast<std::size_t>(write_back_step) + 99999},
    // Damaged parts stay; the time is not restored.
    {"keep_mode", "nnn", 30000, {"-dp"}},
    {"into_a_directory",
     "non",
     30000,
     {"-u", "out/"},
     "out/data.bin",
     "out/data.$in"},
    // A part rebuilt from recovery parts: the second, the first, and one
    // larger than the buffers.
    {"rebuilds", "nnn", 30000, {}, "data.bin", "data.$in", 2, 2},
    {"rebuilds_first", "nnn", 30000, {}, "data.bin", "data.$in", 1, 1},
    {"rebuilds_large", "nnn", 900000, {}, "data.bin", "data.$in", 1, 3},
    // On a file system without unnamed files: a named, claimed temporary.
    {"named_temporary", "non", 30000, {}, "data.bin", "data.$in", 0, 0, true},
};

bool shows(const std::vector<int>& shown, int n) {
  return std::find(shown.begin(), shown.end(), n) != shown.end();
}

// The names that shell-mode lines of message n carry in quotes.
std::set<std::string> named_by(const std::string& output, int n) {
  std::set<std::string> names;
  const std::string prefix = "[QX]:" + std::to_string(n) + " \"";
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind(prefix, 0) == 0 && line.back() == '"')
      names.insert(line.substr(prefix.size(), line.size() - prefix.size() - 1));
  return names;
}

class CombineFaultSweep : public ::testing::TestWithParam<combine_case> {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;
  native_file_system real_;
  without_unnamed_files fat_{real_};
  faulty_file_system files_{
      GetParam().named_temporaries ? static_cast<file_system&>(fat_) : real_};
  reference_set ref_{patterned(GetParam().size, 5),
                     static_cast<std::int32_t>((GetParam().size + 2) / 3),
                     "data.bin", "20000310120000", 0x286A6000};

  // The files a run starts from, made once: the recovery parts take long
  // to work out by the reference arithmetic.
  const std::map<std::string, std::string>& parts() {
    if (parts_.empty()) parts_ = make_parts();
    return parts_;
  }
  std::map<std::string, std::string> parts_;

  std::map<std::string, std::string> make_parts() const {
    std::map<std::string, std::string> out;
    for (int k = 1; k <= 3; ++k)
      if (k != GetParam().lost)
        out[set_file_name("data", 'b', static_cast<unsigned>(k))] =
            GetParam().styles[k - 1] == 'o' ? ref_.old_style(k)
                                            : ref_.new_style(k);
    for (unsigned j = 1; j <= GetParam().recovery; ++j)
      out[set_file_name("data", 'r', j)] =
          reference_recovery_part(ref_, j, GetParam().recovery);
    return out;
  }

  void reset() {
    std::filesystem::remove_all("out");
    for (const auto& [name, bytes] : snapshot()) std::remove(name.c_str());
    for (const auto& [name, bytes] : parts()) write_file(name, bytes);
    std::filesystem::create_directory("out");
  }

  run_result combine() {
    std::vector<std::string> args{"data.b01", "-sh"};
    args.insert(args.end(), GetParam().options.begin(),
                GetParam().options.end());
    return run_in_process(args, false, 0, &files_);
  }

  // What a combine may leave, whatever failed; remove_failed tells whether
  // a removal was made to fail (removing what is not there fails anyway).
  void check(const run_result& r, bool remove_failed) {
    std::vector<int> shown = shell_messages(r.output);
    ASSERT_GE(shown.size(), 2u) << r.output;
    const int last = shown[shown.size() - 2];
    const auto& start = parts();
    std::map<std::string, std::string> left = snapshot();

    std::size_t parts_left = 0;
    for (const auto& [name, bytes] : start) {
      if (left.count(name) == 0) continue;
      ++parts_left;
      EXPECT_TRUE(left[name] == bytes) << name << " changed";
    }
    // Only a temporary file that could not be removed stays, and its claim.
    const std::string& target = GetParam().target;
    EXPECT_TRUE(!file_exists(GetParam().temporary) || remove_failed);
    EXPECT_TRUE(!file_exists(GetParam().temporary + ".qx~claim") ||
                remove_failed);

    if (r.exit_code == 0 || r.exit_code == 15) {
      EXPECT_TRUE(shows(shown, 109));
      ASSERT_TRUE(file_exists(target));
      EXPECT_TRUE(ref_.source == read_file(target)) << target << " incomplete";
      if (!shows(shown, 201) && GetParam().options.empty()) {
        EXPECT_EQ(march_2000, get_mtime(target));
      }
      // The parts go only once the file's name is on the disk (message 114
      // when it cannot be made so), and a part that stays is named: by 113
      // when it should have gone, which ends the run with 15, or as one
      // kept on purpose (31: it could not be read).
      if (shows(shown, 114)) {
        EXPECT_EQ(start.size(), parts_left);
      } else {
        const std::set<std::string> not_erased = named_by(r.output, 113);
        const std::set<std::string> kept = named_by(r.output, 31);
        for (const auto& [name, bytes] : start)
          EXPECT_EQ(not_erased.count(name) + kept.count(name) != 0,
                    left.count(name) != 0)
              << name;
        EXPECT_EQ(r.exit_code == 15, !not_erased.empty()) << r.output;
      }
      EXPECT_EQ(r.exit_code == 0, last == 109) << r.output;
      return;
    }
    EXPECT_EQ(start.size(), parts_left)
        << "exit " << r.exit_code << " lost a part";
    EXPECT_FALSE(file_exists(target));
    switch (r.exit_code) {
      case 1:
        EXPECT_EQ(100, last);
        break;
      case 7:
        EXPECT_TRUE(last == 106 || last == 15) << r.output;
        break;
      case 12:
        EXPECT_EQ(112, last);
        EXPECT_TRUE(shows(shown, 110));
        break;
      default:
        ADD_FAILURE() << "exit " << r.exit_code << "\n" << r.output;
    }
  }
};

TEST_P(CombineFaultSweep, EveryFaultEndsAsPromised) {
  reset();
  ASSERT_EQ(0, combine().exit_code);
  // Whether the set's lock is still on the file its name gives is asked of
  // the disk, and the sweep fails that too.
  EXPECT_LE(1, files_.count({op::unlinked}));
  const std::vector<fault> faults = faults_of(files_);
  ASSERT_GT(faults.size(), 20u);
  RecordProperty("fault_points", static_cast<int>(faults.size()));
  for (const fault& f : faults) {
    SCOPED_TRACE(describe(f));
    reset();
    arm(files_, f);
    run_result r = combine();
    files_.heal();
    check(r, f.kind == op::remove);
  }
}

TEST_P(CombineFaultSweep, FullDiskAtEveryByteCount) {
  const auto size = static_cast<std::int64_t>(GetParam().size);
  for (std::int64_t budget = 0; budget < size;
       budget += std::max<std::int64_t>(499, size / 32)) {
    SCOPED_TRACE(budget);
    reset();
    files_.clear_log();
    files_.set_write_budget(budget);
    run_result r = combine();
    files_.heal();
    EXPECT_EQ(7, r.exit_code);
    check(r, false);
  }
}

// The test name of a case: its description. A named function, as a lambda's
// parameter would shadow the one of the function the macro wraps it in.
std::string case_name(const ::testing::TestParamInfo<combine_case>& info) {
  return info.param.what;
}

INSTANTIATE_TEST_SUITE_P(Styles, CombineFaultSweep, ::testing::ValuesIn(cases),
                         case_name);

}  // namespace
}  // namespace qx::testing
