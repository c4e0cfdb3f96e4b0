/*
 * Checks wildcard matching on plain strings first, then lookups in a real directory whose entries
 * are chosen to compete with each other. The Lookup fixture builds that directory for each test:
 * names that differ only by case, a directory that shares its name with a file, a hidden file, and
 * links with and without a target. The last test makes directory listing fail, to separate answers
 * that need a listing from those that don't.
 */
#include "files/lookup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/native_file_system.h"
#include "support/faulty_file_system.h"
#include "support/posix_on_windows.h"
#include "support/scratch_dir.h"

namespace qx {
namespace {

using testing::scratch_dir;
using testing::write_file;

TEST(NameMatches, GlobOverTheWholeNameInEitherCase) {
  struct row {
    std::string_view pattern, name;
    bool matches;
  };
  // In "a*b*c" the second star must grow over "YbZ" before "c" fits, which exercises the retry.
  // Brackets have no special meaning, so "[a]" matches only itself in either case.
  const row rows[] = {
      {"*", "abc", true},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"?", "a", true},
      {"?", "", false},
      {"??", "a", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"*x", "xxxx", true},
      {"**a", "a", true},
      {"*.*", "readme", false},
      {"*.*", "read.me", true},
      {"READ*.T?T", "readme.txt", true},
      {"readme.txt", "README.TXT", true},
      {"readme.txt", "readme.txt2", false},
      {"[a]", "a", false},
      {"[a]", "[A]", true},
      {"\xC4*", "\xE4x", false},  // bytes above 0x7F are no letters
      {"*", ".profile", false},
      {"?profile", ".profile", false},
      {".*", ".profile", true},
      {".PRO*", ".profile", true},
  };
  for (const row& r : rows)
    EXPECT_EQ(r.matches, name_matches(r.pattern, r.name))
        << r.pattern << " " << r.name;
}

// Byte order decides between several matches, so capitals come before small letters: "Notes.txt"
// wins over "notes.TXT".
class Lookup : public ::testing::Test {
 protected:
  void SetUp() override {
    QX_SKIP_ON_WINDOWS("names that differ only by case, and symbolic links");
    ASSERT_EQ(0, ::mkdir("sub", 0777));
    ASSERT_EQ(0, ::mkdir("DOC.B01", 0777));
    for (const char* name : {"notes.TXT", "Notes.txt", ".hidden.txt", "zeta",
                             "doc.b01", "sub/Data.B01", "sub/data.b02"})
      write_file(name, "x");
    // A link to an ordinary file counts as one; the dangling link below must never be found, even
    // by its exact name.
    ASSERT_EQ(0, ::symlink("notes.TXT", "link.txt"));
    ASSERT_EQ(0, ::symlink("nowhere", "dangling.txt"));
  }

  scratch_dir scratch_;
  native_file_system files_;
};

// Entries that sort earlier but don't qualify are passed over: "*" skips ".hidden.txt" and the
// directory "DOC.B01", and "d*" skips "dangling.txt". A path that ends in "/" has no last
// component and finds nothing.
TEST_F(Lookup, FindFirstGivesTheNameAsStored) {
  struct row {
    std::string pattern;
    std::optional<std::string> found;
  };
  const row rows[] = {
      {"notes.TXT", "notes.TXT"},  // an exact name wins
      {"notes.txt", "Notes.txt"},  // else the first in byte order
      {"NOTES.TXT", "Notes.txt"},
      {"DOC.B01", "doc.b01"},  // the directory of that name does not count
      {"*.txt", "Notes.txt"},
      {"l*", "link.txt"},
      {"d*", "doc.b01"},
      {"*", "Notes.txt"},
      {".*", ".hidden.txt"},
      {"z?ta", "zeta"},
      {"sub/D?TA.b0*", "Data.B01"},
      {"sub/*2", "data.b02"},
      {"./ZETA", "zeta"},
      {"z?eta", std::nullopt},
      {"dangling.txt", std::nullopt},
      {"missing", std::nullopt},
      {"nodir/zeta", std::nullopt},
      {"sub", std::nullopt},
      {"sub/", std::nullopt},
      {"sub/..", std::nullopt},
  };
  for (const row& r : rows)
    EXPECT_EQ(r.found, find_first(files_, r.pattern)) << r.pattern;
}

// Unlike find_first, the result keeps the directory as typed: "./ZETA" gives "./zeta". Wildcards
// are compared as ordinary characters, so "z?ta" does not find "zeta".
TEST_F(Lookup, FindExistingGivesThePathToOpen) {
  struct row {
    std::string path;
    std::optional<std::string> found;
  };
  const row rows[] = {
      {"notes.TXT", "notes.TXT"},
      {"NOTES.txt", "Notes.txt"},
      {"sub/DATA.B02", "sub/data.b02"},
      {"doc.B01", "doc.b01"},
      {"./ZETA", "./zeta"},
      {"LINK.TXT", "link.txt"},
      {"*.txt", std::nullopt},  // no wildcards here
      {"z?ta", std::nullopt},
      {"sub", std::nullopt},
      {"missing", std::nullopt},
  };
  for (const row& r : rows)
    EXPECT_EQ(r.found, find_existing(files_, r.path)) << r.path;
}

TEST_F(Lookup, AnUnreadableDirectoryFindsNothing) {
  testing::faulty_file_system faulty(files_);
  // Every listing fails from the first on, so all three lookups below meet the failure.
  faulty.fail_from_nth({testing::op::list_directory}, 1);
  EXPECT_EQ(std::nullopt, find_first(faulty, "NOTES.TXT"));
  EXPECT_EQ(std::nullopt, find_first(faulty, "*"));
  EXPECT_EQ(std::nullopt, find_existing(faulty, "NOTES.TXT"));
  // The exact name is found by asking for its kind, before any listing is needed.
  EXPECT_EQ("notes.TXT", find_existing(faulty, "notes.TXT"));
}

}  // namespace
}  // namespace qx
