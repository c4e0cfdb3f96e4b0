// One upload file written by several threads, each part at the offset laid
// out for it, holds exactly the bytes that one thread writes in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixed_timezone.h"
#include "support/patterned.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

// The options go to the program as they stand, and output must name the file they make it write,
// since upload_with reads and then deletes exactly that one.
struct mix {
  const char* what;
  std::vector<std::string> options;
  std::string output;  // the upload file
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a failing case;
// otherwise it would dump the struct's bytes.
void PrintTo(const mix& m, std::ostream* os) {
  *os << m.what;
}

const mix mixes[] = {
    {"plain", {"-7", "-u"}, "data.upl"},
    {"bin", {"-7", "-u", "-b"}, "data.upl"},
    {"old_style_bin", {"-7", "-u", "-b", "-o"}, "data.upl"},
    {"send_command", {"-7", "-u", "-s", "sp dl1abc @ww #0"}, "data.upl"},
    {"send_on_two_lines", {"-7", "-u", "-s2", "sp dl1abc @ww #0"}, "data.upl"},
    {"padded", {"-7", "-u", "-b", "-+"}, "data.upl"},
    {"padded_lf", {"-7", "-u", "-b", "-+", "-ll"}, "data.upl"},
    {"range", {"-7", "-u", "-b", "-r", "2,4-6"}, "data.upl"},
    {"range_padded", {"-7", "-u", "-b", "-+", "-r", "-3,7"}, "data.upl"},
    {"named", {"-9", "-u", "out.up", "-b", "-s", "x #0"}, "out.up"},
    {"by_size", {"-12345", "-u", "-b"}, "data.upl"},
};

class UploadThreads : public ::testing::TestWithParam<mix> {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;
  // 123457 bytes do not divide evenly here: 7 parts leave 5 over, 9 parts leave 4, and a size of
  // 12345 leaves 7.
  const std::string source_ = patterned(123457, 4);

  std::string upload_with(unsigned threads) {
    std::vector<std::string> args{"data.dat", "-q"};
    args.insert(args.end(), GetParam().options.begin(),
                GetParam().options.end());
    write_file("data.dat", source_);
    set_mtime("data.dat", 899566212);
    run_result r = run_in_process(args, false, 952689600, nullptr, threads);
    EXPECT_EQ(0, r.exit_code) << r.output;
    std::string bytes = read_file(GetParam().output);
    std::remove(GetParam().output.c_str());
    // With the upload file gone, a left-over part or temporary file shows up here.
    EXPECT_EQ(std::vector<std::string>{"data.dat"}, list_files());
    return bytes;
  }
};

TEST_P(UploadThreads, HoldsTheBytesOfOneThread) {
  const std::string one = upload_with(1);
  // Two empty results would compare equal, so the size is checked first. The range cases keep 4 of
  // 7 parts, roughly 70500 bytes, which is above the limit of 61728.
  ASSERT_GT(one.size(), source_.size() / 2);
  for (unsigned threads : {2u, 4u, 7u}) {
    SCOPED_TRACE(threads);
    // EXPECT_EQ would print both files in full on a mismatch.
    EXPECT_TRUE(one == upload_with(threads));
  }
}

std::string mix_name(const ::testing::TestParamInfo<mix>& info) {
  return info.param.what;
}

INSTANTIATE_TEST_SUITE_P(Mixes, UploadThreads, ::testing::ValuesIn(mixes),
                         mix_name);

}  // namespace
}  // namespace qx::testing
