#include "files/temporary_claim.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "files/native_file_system.h"
#include "files/temporary_file.h"
#include "support/forwarding_file_system.h"
#include "support/posix_on_windows.h"
#include "support/scratch_dir.h"

namespace qx {
namespace {

using testing::list_files;
using testing::read_file;
using testing::scratch_dir;
using testing::without_unnamed_files;
using testing::write_file;
using contents = std::map<std::string, std::string>;

// The temporary name a file out.bin first gets, and the claim beside it,
// with the bytes a claim of it holds.
const std::string temp = "out.bin.qx~0";
const std::string claim = "out.bin.qx~0.qx~claim";
const std::string claim_text = "qx temporary file out.bin.qx~0\n";

contents everything() {
  contents all;
  for (const std::string& name : list_files()) all[name] = read_file(name);
  return all;
}

struct found_case {
  const char* what;
  contents before;
  bool locked;        // another open file holds the lock of out.bin.qx~0
  bool killed_run;    // what stands there is a killed run's, and goes
  const char* taken;  // the name the next temporary file gets
};

const found_case found_cases[] = {
    {"a killed run's claimed file",
     {{temp, "part"}, {claim, claim_text}},
     false,
     true,
     "out.bin.qx~0"},
    {"a killed run's claim alone",
     {{claim, claim_text}},
     false,
     true,
     "out.bin.qx~0"},
    {"a live run's claimed file",
     {{temp, "part"}, {claim, claim_text}},
     true,
     false,
     "out.bin.qx~1"},
    {"a user's file", {{temp, "mine"}}, false, false, "out.bin.qx~1"},
    {"a user's locked file", {{temp, "mine"}}, true, false, "out.bin.qx~1"},
    {"a user's file and one of the claim's name",
     {{temp, "mine"}, {claim, "also mine"}},
     false,
     false,
     "out.bin.qx~1"},
    {"a user's file under the claim's name",
     {{claim, "mine"}},
     false,
     false,
     "out.bin.qx~1"},
    {"a claim longer than its text",
     {{temp, "mine"}, {claim, claim_text + "\n"}},
     false,
     false,
     "out.bin.qx~1"},
    {"a claim of another file beside a user's file",
     {{temp, "mine"}, {claim, "qx temporary file other.qx~0\n"}},
     false,
     false,
     "out.bin.qx~1"},
};

// What a run that wants a temporary file for out.bin does to what it finds
// under the first name: a killed run's claimed file goes, with its claim;
// a live run's, or a user's file under either name, locked or not, stays
// as it is, and the next name is taken. So with unnamed files and without.
TEST(TemporaryClaim, OnlyAKilledRunsClaimedFileGoes) {
  for (bool transient : {true, false}) {
    for (const found_case& c : found_cases) {
      SCOPED_TRACE(std::string(c.what) + (transient ? "" : ", named"));
      scratch_dir scratch;
      native_file_system real;
      without_unnamed_files fat{real};
      file_system& files = transient ? static_cast<file_system&>(real) : fat;
      for (const auto& [name, bytes] : c.before) write_file(name, bytes);
      std::unique_ptr<file> holder;
      if (c.locked) {
        holder = real.open_read(temp);
        ASSERT_TRUE(holder && holder->lock());
      }
      std::string tried;
      std::optional<temporary_file> t =
          create_temporary(files, "out.bin", "", tried);
      ASSERT_TRUE(t);
      EXPECT_EQ(c.taken, t->name);
      EXPECT_EQ(!transient, t->claimed);
      t.reset();
      holder.reset();
      // The new file and its claim aside, what was there is there still,
      // or gone when it was a killed run's.
      contents after = everything();
      if (!transient) {
        after.erase(c.taken);
        after.erase(claim_name_of(c.taken));
      }
      EXPECT_EQ(c.killed_run ? contents{} : c.before, after);
    }
  }
}

// A link under the temporary's name or the claim's is never a claim's:
// neither it nor what it reaches is removed.
TEST(TemporaryClaim, ALinkUnderEitherNameIsNeitherFollowedNorRemoved) {
  QX_SKIP_ON_WINDOWS("symbolic links");
  scratch_dir scratch;
  native_file_system files;
  write_file("target", "mine");
  ASSERT_EQ(0, ::symlink("target", temp.c_str()));
  write_file(claim, claim_text);
  EXPECT_EQ(claim_state::taken, clear_stale_claim(files, temp));
  EXPECT_EQ("mine", read_file(temp));
  EXPECT_EQ(claim_text, read_file(claim));

  ASSERT_EQ(0, ::unlink(temp.c_str()));
  ASSERT_EQ(0, ::rename(claim.c_str(), "claim text"));
  ASSERT_EQ(0, ::symlink("claim text", claim.c_str()));
  write_file(temp, "also mine");
  EXPECT_EQ(claim_state::taken, clear_stale_claim(files, temp));
  EXPECT_EQ("also mine", read_file(temp));
  EXPECT_EQ(claim_text, read_file(claim));
}

// A claim is made only beside a file created where nothing was, and goes
// before it; one that cannot go keeps its file, claimed, for a later run.
TEST(TemporaryClaim, IsMadeAndDroppedWithItsFile) {
  scratch_dir scratch;
  native_file_system files;
  EXPECT_EQ(claim_state::free, clear_stale_claim(files, temp));
  write_file(temp, "part");
  ASSERT_TRUE(make_claim(files, temp));
  EXPECT_EQ(claim_text, read_file(claim));
  errno = 0;
  EXPECT_FALSE(make_claim(files, temp));
  EXPECT_EQ(EEXIST, errno);
  EXPECT_TRUE(drop_claim(files, temp));
  EXPECT_TRUE(drop_claim(files, temp));
  EXPECT_EQ(std::vector<std::string>{temp}, list_files());
}

}  // namespace
}  // namespace qx
