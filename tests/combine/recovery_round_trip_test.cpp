// End to end: splits with recovery parts, wrapped in AUTOBIN headers or
// gathered into upload files, unwrapped as a mailbox hands them on, some of
// them lost on the way, and combined back into the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/autobin_check.h"
#include "support/fixed_timezone.h"
#include "support/patterned.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

using names = std::vector<std::string>;

// Six parts of 5000 bytes, the last one shorter.
const std::string source = patterned(27777, 41);

// The name a mailbox stores a block's file under.
using naming = std::function<std::string(const std::string&)>;

std::string as_given(const std::string& name) {
  return name;
}

// Takes every #BIN# block out of the file and stores its bytes under the
// name its header line gives; the file itself goes, as an upload does.
void unwrap(const std::string& file, const naming& name_of) {
  std::string trailing;
  const std::vector<bin_block> blocks =
      read_bin_blocks(read_file(file), &trailing);
  ASSERT_FALSE(blocks.empty()) << file;
  for (const bin_block& b : blocks) {
    ASSERT_TRUE(b.crc_holds) << file << " " << b.name;
    ASSERT_FALSE(file_exists(name_of(b.name))) << b.name;
    write_file(name_of(b.name), b.payload);
  }
  ASSERT_EQ(0, std::remove(file.c_str()));
}

// Splits demo.txt with the options, removes the source and unwraps every
// file the split wrote.
void split_and_unwrap(const std::vector<std::string>& options,
                      const naming& name_of = as_given) {
  const names before = list_files();
  write_file("demo.txt", source);
  std::vector<std::string> args{"demo.txt", "-5000", "-q"};
  args.insert(args.end(), options.begin(), options.end());
  ASSERT_EQ(0, run_in_process(args).exit_code);
  ASSERT_EQ(0, std::remove("demo.txt"));
  for (const std::string& name : list_files())
    if (std::find(before.begin(), before.end(), name) == before.end())
      unwrap(name, name_of);
}

struct loss {
  names lost;
  bool rebuilds;
};

// Two recovery parts: any two blocks may go, a third one is too many.
const std::vector<loss> losses{
    {{}, true},
    {{"demo.b01"}, true},
    {{"demo.b03", "demo.b06"}, true},
    {{"demo.b02", "demo.r01"}, true},
    {{"demo.b01", "demo.r02"}, true},
    {{"demo.r01", "demo.r02"}, true},
    {{"demo.b01", "demo.b04", "demo.r02"}, false},
};

class RecoveryRoundTrip : public ::testing::TestWithParam<const char*> {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;
};

TEST_P(RecoveryRoundTrip, WrappedPartsComeBackWithTwoBlocksLost) {
  for (const loss& l : losses) {
    scratch_dir inner;
    ASSERT_NO_FATAL_FAILURE(split_and_unwrap({GetParam(), "-p", "2"}));
    ASSERT_EQ((names{"demo.b01", "demo.b02", "demo.b03", "demo.b04", "demo.b05",
                     "demo.b06", "demo.r01", "demo.r02"}),
              list_files());
    names left = list_files();
    for (const std::string& name : l.lost) {
      ASSERT_EQ(0, std::remove(name.c_str())) << name;
      std::erase(left, name);
    }
    const std::string what = ::testing::PrintToString(l.lost);
    run_result r = run_in_process({"demo.b01"}, true);
    if (l.rebuilds) {
      ASSERT_EQ(0, r.exit_code) << what << "\n" << r.output;
      EXPECT_EQ((names{"demo.txt"}), list_files()) << what;
      EXPECT_EQ(source, read_file("demo.txt")) << what;
    } else {
      EXPECT_EQ(12, r.exit_code) << what << "\n" << r.output;
      EXPECT_NE(std::string::npos, r.output.find("\n1 more part(s) needed"))
          << r.output;
      EXPECT_EQ(left, list_files()) << what;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Wrappings, RecoveryRoundTrip,
                         ::testing::Values("-b", "-u", "-u2"));

class RecoveryNames : public ::testing::Test {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;
};

// A mailbox may store the files under upper-case names, or the data parts
// in one case and the recovery parts in another.
TEST_F(RecoveryNames, RecoveryPartsAreFoundInAnyCase) {
  auto upper = [](std::string name) {
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
  };
  struct storing {
    naming name_of;
    std::string first_part;  // as the combine is started on it
    names lost;              // two data parts among them
  };
  const std::vector<storing> storings{
      {upper, "DEMO.B01", {"DEMO.B02", "DEMO.B03"}},
      {upper, "DEMO.B01", {"DEMO.B01", "DEMO.B05"}},
      {[&](const std::string& n) {
         return n.find(".r") != std::string::npos ? upper(n) : n;
       },
       "demo.b01",
       {"demo.b01", "demo.b04"}},
      {[](const std::string& n) {
         if (n == "demo.r01") return std::string("Demo.R01");
         if (n == "demo.r02") return std::string("demo.R02");
         if (n == "demo.b03") return std::string("DEMO.b03");
         return n;
       },
       "demo.b01",
       {"demo.b02", "demo.b06"}},
  };
  for (const storing& s : storings) {
    const std::string what = ::testing::PrintToString(s.lost);
    scratch_dir inner;
    ASSERT_NO_FATAL_FAILURE(split_and_unwrap({"-b", "-p", "2"}, s.name_of));
    for (const std::string& name : s.lost)
      ASSERT_EQ(0, std::remove(name.c_str())) << name;
    run_result r = run_in_process({s.first_part}, true);
    ASSERT_EQ(0, r.exit_code) << what << "\n" << r.output;
    EXPECT_NE(std::string::npos,
              r.output.find("\n2 part(s) rebuilt from recovery parts.\n"))
        << r.output;
    EXPECT_EQ((names{"demo.txt"}), list_files()) << what;
    EXPECT_EQ(source, read_file("demo.txt")) << what;
  }
}

// Recovery part j is the same whatever the count asked for: those of a
// later request join those of the first split, and four blocks stand in
// for four lost parts.
TEST_F(RecoveryNames, ALaterRequestAddsRecoveryPartsToTheFirst) {
  for (const char* wrapping : {"-b", "-u"}) {
    SCOPED_TRACE(wrapping);
    scratch_dir inner;
    ASSERT_NO_FATAL_FAILURE(split_and_unwrap({wrapping, "-p", "2"}));
    ASSERT_NO_FATAL_FAILURE(
        split_and_unwrap({wrapping, "-p", "4", "-pr", "3-4"}));
    for (const char* lost : {"demo.b01", "demo.b02", "demo.b04", "demo.b06"})
      ASSERT_EQ(0, std::remove(lost)) << lost;
    EXPECT_EQ((names{"demo.b03", "demo.b05", "demo.r01", "demo.r02", "demo.r03",
                     "demo.r04"}),
              list_files());
    run_result r = run_in_process({"demo.b01"}, true);
    ASSERT_EQ(0, r.exit_code) << r.output;
    EXPECT_NE(std::string::npos,
              r.output.find("\n4 part(s) rebuilt from recovery parts.\n"))
        << r.output;
    EXPECT_EQ((names{"demo.txt"}), list_files());
    EXPECT_EQ(source, read_file("demo.txt"));
  }
}

}  // namespace
}  // namespace qx::testing
