// One upload file written by several threads has its room set aside before
// they write: as much as the finished file holds, and no more.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "files/native_file_system.h"
#include "support/fixed_timezone.h"
#include "support/forwarding_file_system.h"
#include "support/patterned.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

// Notes the length of every reserve asked of the files it creates.
class reserve_log {
 public:
  // Files on different threads may call this at once; the lock keeps their pushes from racing on
  // lengths_.
  void note(std::int64_t length) {
    std::lock_guard lock(mutex_);
    lengths_.push_back(length);
  }
  std::vector<std::int64_t> lengths() {
    std::lock_guard lock(mutex_);
    return lengths_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::int64_t> lengths_;
};

class noting_file final : public forwarding_file {
 public:
  noting_file(std::unique_ptr<file> inner, reserve_log& log)
      : forwarding_file(std::move(inner)), log_(log) {}
  // Noted before it is passed on, so a reserve that the inner file refuses counts as well.
  bool reserve(std::int64_t length) override {
    log_.note(length);
    return forwarding_file::reserve(length);
  }

 private:
  reserve_log& log_;
};

// Every file it hands out notes its reserves in log.
class noting_file_system final : public wrapping_file_system {
 public:
  // The lambda keeps log by reference and hands it to each noting_file, so log must outlive this
  // object and the files it gave out.
  noting_file_system(file_system& inner, reserve_log& log)
      : wrapping_file_system(inner, [&log](std::unique_ptr<file> f) {
          return std::make_unique<noting_file>(std::move(f), log);
        }) {}
};

struct mix {
  // Also the test's name suffix, through mix_name: unique, and made of letters, digits and
  // underscores.
  const char* what;
  std::vector<std::string> options;
};

void PrintTo(const mix& m, std::ostream* os) {
  *os << m.what;
}

const mix mixes[] = {
    {"plain", {"-7", "-u"}},
    {"padded_bin", {"-7", "-u", "-b", "-+"}},
    {"old_style_send", {"-7", "-u", "-b", "-o", "-s", "sp dl1abc @ww #0"}},
    {"range_padded", {"-7", "-u", "-b", "-+", "-r", "2,4-5"}},
};

class UploadRoom : public ::testing::TestWithParam<mix> {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;
  native_file_system real_;
  reserve_log log_;
  // Declared last: it refers to real_ and log_, which must be constructed before it and destroyed
  // after it.
  noting_file_system files_{real_, log_};
};

TEST_P(UploadRoom, IsTheLengthOfTheFinishedFile) {
  // 123457 is 7 * 17636 + 5, so -7 cannot give parts of equal length, and seven times one part's
  // length would be the wrong room.
  write_file("data.dat", patterned(123457, 4));
  set_mtime("data.dat", 899566212);
  std::vector<std::string> args{"data.dat", "-q"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  run_result r = run_in_process(args, false, 952689600, &files_, 4);
  ASSERT_EQ(0, r.exit_code) << r.output;
  const std::string upload = read_file("data.upl");
  ASSERT_GT(upload.size(), 0u);
  // Comparing the whole list checks two things: that reserve was asked for exactly once, and that
  // its length counts headers, send commands and padding for just the parts selected.
  EXPECT_EQ(std::vector<std::int64_t>{std::int64_t(upload.size())},
            log_.lengths());
}

std::string mix_name(const ::testing::TestParamInfo<mix>& info) {
  return info.param.what;
}

INSTANTIATE_TEST_SUITE_P(Mixes, UploadRoom, ::testing::ValuesIn(mixes),
                         mix_name);

}  // namespace
}  // namespace qx::testing
