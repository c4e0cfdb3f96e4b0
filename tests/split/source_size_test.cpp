// A source that is not as large as its size said, split by one thread
// (source_size_cases.h).
#include "split/source_size_cases.h"

#include <cctype>
#include <filesystem>
#include <string>

#include "support/posix_on_windows.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

void PrintTo(const source_size_case& c, std::ostream* os) {
  *os << c.what;
}

// The test name of a case: its description, other characters than letters
// and digits made underscores.
std::string case_name(const ::testing::TestParamInfo<source_size_case>& info) {
  std::string name = info.param.what;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

class SourceSize : public ::testing::TestWithParam<source_size_case> {};

TEST_P(SourceSize, NothingWrittenStays) {
  expect_nothing_left(GetParam(), 1);
}

const source_size_case cases[] = {
    // Wrapped whole: of size 0 as a file of /proc, small, and with -1.
    {"holds more than size 0", 3000, 0, {}, ""},
    {"small and grew", 3000, 2000, {}, ""},
    {"small and cut short", 3000, 4000, {}, ""},
    {"whole and grew", 30000, 20000, {"-1"}, ""},
    {"whole and cut short", 30000, 40000, {"-1"}, ""},
    // Cut into parts: short in the last part, or longer behind it, so that
    // the first two are in place when it shows.
    {"parts cut short", 25000, 30000, {"-3"}, three_parts},
    {"parts and grew", 30001, 30000, {"-3"}, three_parts},
    {"old style grew", 35000, 30000, {"-3", "-o"}, three_parts},
    {"wrapped parts cut short", 29999, 30000, {"-3", "-b"}, three_parts},
    {"upload file grew", 31000, 30000, {"-3", "-u"}, three_parts},
    {"upload file cut short", 20000, 30000, {"-3", "-u", "-o"}, three_parts},
    // The parts a range leaves out are not read: the end is looked at all
    // the same.
    {"range, cut short behind it",
     22000,
     30000,
     {"-3", "-r", "1-2"},
     three_parts + "[QX]:14 \n"},
    {"recovery parts, grew", 30500, 30000, {"-3", "-p", "2"}, three_parts},
};

INSTANTIATE_TEST_SUITE_P(Sources, SourceSize, ::testing::ValuesIn(cases),
                         case_name);

// The program itself on a file of /proc, whose size 0 is not what it holds.
TEST(SourceSizeOfTheProgram, AFileOfProcIsNotTakenForEmpty) {
  QX_SKIP_ON_WINDOWS("/proc");
  if (!std::filesystem::exists("/proc/cpuinfo"))
    GTEST_SKIP() << "no /proc/cpuinfo";
  scratch_dir dir;
  run_result r = run_binary({"/proc/cpuinfo", "-sh"});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ(banner_shell + "[QX]:5 \"/proc/cpuinfo\"\n[QX]:0 1\n\n", r.output);
  EXPECT_TRUE(list_files().empty());
}

}  // namespace
}  // namespace qx::testing
