// End to end: a run that the start-up found in a console window of its own
// (a file dropped on qx.exe, "Open with") puts its outputs beside the file
// it was given, not into a working directory that nobody chose: a combine
// rebuilds the file beside its parts, as -t does, and a split writes its
// parts beside the source.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/console_text.h"
#include "support/fixed_timezone.h"
#include "support/patterned.h"
#include "support/reference_parts.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

using names = std::vector<std::string>;

class DroppedFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(0, ::mkdir("funk", 0755)); }

  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;
};

TEST_F(DroppedFile, ACombineRebuildsBesideTheParts) {
  const reference_set ref{patterned(15000, 6), 5000, "bild.jpg",
                          "20000310120000"};
  for (int k = 1; k <= 3; ++k)
    write_file(set_file_name("funk/bild", 'b', static_cast<unsigned>(k)),
               ref.new_style(k));
  run_result r = run_dropped({"funk/bild.b01", "-sh"});
  EXPECT_EQ(0, r.exit_code) << r.output;
  EXPECT_EQ(banner_shell +
                "[QX]:107 \"funk/bild.b01\"\n"
                "[QX]:109 \"funk/bild.jpg\" 15000\n"
                "[QX]:0 0\n\n",
            r.output);
  EXPECT_EQ((names{"funk"}), list_files());
  EXPECT_EQ((names{"bild.jpg"}), list_files("funk"));
  EXPECT_TRUE(ref.source == read_file("funk/bild.jpg"));
}

// Data parts, recovery parts, and the upload file of a file too small to
// cut, which message 18 names with its folder.
TEST_F(DroppedFile, ASplitWritesItsPartsBesideTheSource) {
  struct {
    std::vector<std::string> args;
    std::string source;
    std::string shown;
    names written;
  } cases[] = {
      {{"funk/bild.jpg", "-sh"},
       "bild.jpg",
       "[QX]:11 \"funk/bild.jpg\"\n"
       "[QX]:13 02 20000\n"
       "[QX]:19 \n",
       {"bild.b01", "bild.b02"}},
      {{"funk/bild.jpg", "-p", "2", "-sh"},
       "bild.jpg",
       "[QX]:11 \"funk/bild.jpg\"\n"
       "[QX]:13 02 20000\n"
       "[QX]:27 2 20000\n"
       "[QX]:19 \n",
       {"bild.b01", "bild.b02", "bild.r01", "bild.r02"}},
      {{"funk/klein.txt", "-sh"},
       "klein.txt",
       "[QX]:16 \n"
       "[QX]:18 \"funk/klein.upl\"\n"
       "[QX]:19 \n"
       "[QX]:20 \n",
       {"klein.upl"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    write_file("funk/" + c.source,
               patterned(c.source == "bild.jpg" ? 25000 : 3000, 7));
    run_result r = run_dropped(c.args);
    EXPECT_EQ(0, r.exit_code) << r.output;
    EXPECT_EQ(banner_shell + c.shown + "[QX]:0 0\n", r.output);
    EXPECT_EQ((names{"funk"}), list_files());
    names in_funk = c.written;
    in_funk.push_back(c.source);
    std::sort(in_funk.begin(), in_funk.end());
    EXPECT_EQ(in_funk, list_files("funk"));
    for (const std::string& name : in_funk) ::remove(("funk/" + name).c_str());
  }
}

// A name without a folder leaves nothing to place: the outputs go where
// they always go, beside it in the working directory; and so does a -u
// folder given.
TEST_F(DroppedFile, WithoutAFolderOrWithAnUploadFolderTheOutputsGoAsEver) {
  write_file("bild.jpg", patterned(25000, 8));
  EXPECT_EQ(0, run_dropped({"bild.jpg", "-q"}).exit_code);
  EXPECT_EQ((names{"bild.b01", "bild.b02", "bild.jpg", "funk"}), list_files());
  ASSERT_EQ(0, ::mkdir("out", 0755));
  write_file("funk/bild.jpg", patterned(25000, 8));
  EXPECT_EQ(0, run_dropped({"funk/bild.jpg", "-u", "out", "-q"}).exit_code);
  EXPECT_EQ((names{"bild.jpg"}), list_files("funk"));
  EXPECT_EQ((names{"bild.upl"}), list_files("out"));
}

}  // namespace
}  // namespace qx::testing
