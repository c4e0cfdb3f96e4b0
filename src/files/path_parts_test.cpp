/*
 * Checks the splits, the joining of paths and the directory test against tables of cases.
 * Splitting and joining work on text alone, so their rows hold just the input and the wanted
 * strings. The directory test makes real entries in a scratch folder, set up before any relative
 * name is used, and asks the native file system about them.
 */
#include "files/path_parts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "files/native_file_system.h"
#include "support/posix_on_windows.h"
#include "support/scratch_dir.h"
#include "support/separators.h"

namespace qx {
namespace {

// One path with the parts wanted from split_path, under its DOS limits, and from split_path_uncut.
struct split_case {
  std::string path;
  path_parts cut;
  path_parts uncut;
};

// Compares part by part, so that a failure shows which one differs; the path tells which row it
// was.
void expect_parts(const path_parts& want, const path_parts& got,
                  const std::string& path) {
  EXPECT_EQ(want.drive, got.drive) << path;
  EXPECT_EQ(want.dir, got.dir) << path;
  EXPECT_EQ(want.name, got.name) << path;
  EXPECT_EQ(want.ext, got.ext) << path;
}

TEST(SplitPath, ComponentsAndCuts) {
  // With ".txt" this makes 82 characters, so the limit of 80 falls inside the extension, and the
  // name is then cut to 8.
  const std::string n78(78, 'n');
  // The directory cut at 65 drops the closing "/" as well, while the whole path, 74 characters
  // with "/f.c", stays below the limit of 80.
  const std::string d70(70, 'd');
  // A ":" marks a drive only as the second character, so "ab:c" and ":x" are plain names. A
  // leading dot starts an extension, which leaves ".PROFILE" without a name, and "..." is split at
  // its last dot because only "." and ".." count as directories.
  const split_case cases[] = {
      {"", {}, {}},
      {"   ", {}, {}},
      {"My File.Txt", {"", "", "My File", ".Txt"}, {"", "", "My File", ".Txt"}},
      {"archive.tar.gz",
       {"", "", "archive.", ".gz"},
       {"", "", "archive.tar", ".gz"}},
      {"DATA.JSON", {"", "", "DATA", ".JSO"}, {"", "", "DATA", ".JSON"}},
      {"NOEXT", {"", "", "NOEXT", ""}, {"", "", "NOEXT", ""}},
      {"FILE.", {"", "", "FILE", "."}, {"", "", "FILE", "."}},
      {".PROFILE", {"", "", "", ".PRO"}, {"", "", "", ".PROFILE"}},
      {"...", {"", "", "..", "."}, {"", "", "..", "."}},
      {"VERYLONGNAME.TEXT",
       {"", "", "VERYLONG", ".TEX"},
       {"", "", "VERYLONGNAME", ".TEXT"}},
      {"  c:\\DOCS\\README.TXT",
       {"c:", "\\DOCS\\", "README", ".TXT"},
       {"c:", "\\DOCS\\", "README", ".TXT"}},
      {"a/b\\c.d", {"", "a/b\\", "c", ".d"}, {"", "a/b\\", "c", ".d"}},
      {"dir.x/file", {"", "dir.x/", "file", ""}, {"", "dir.x/", "file", ""}},
      {"/tmp/", {"", "/tmp/", "", ""}, {"", "/tmp/", "", ""}},
      {"c:file", {"c:", "", "file", ""}, {"c:", "", "file", ""}},
      {"x:", {"x:", "", "", ""}, {"x:", "", "", ""}},
      {"ab:c", {"", "", "ab:c", ""}, {"", "", "ab:c", ""}},
      {":x", {"", "", ":x", ""}, {"", "", ":x", ""}},
      {".", {"", ".", "", ""}, {"", ".", "", ""}},
      {"c:..", {"c:", "..", "", ""}, {"c:", "..", "", ""}},
      {"work/..", {"", "work/..", "", ""}, {"", "work/..", "", ""}},
      {"work/./", {"", "work/./", "", ""}, {"", "work/./", "", ""}},
      // Only the first 80 characters (after the leading spaces) count.
      {"  " + n78 + ".txt", {"", "", "nnnnnnnn", ".t"}, {"", "", n78, ".txt"}},
      {d70 + "/f.c",
       {"", std::string(65, 'd'), "f", ".c"},
       {"", d70 + "/", "f", ".c"}},
  };
  for (const split_case& c : cases) {
    expect_parts(c.cut, split_path(c.path), c.path);
    expect_parts(c.uncut, split_path_uncut(c.path), c.path);
  }
}

TEST(SplitPath, LongSplitCutsOnlyNameAndExtension) {
  // The directory has 70 + 1 + 30 + 1 = 102 characters, more than either limit of split_path, and
  // must come back whole.
  const std::string deep =
      std::string(70, 'd') + "/" + std::string(30, 'e') + "/";
  expect_parts({"", deep, "Verylong", ".Tex"},
               split_path_long(deep + "Verylongname.Text"), "deep");
  expect_parts({"c:", "\\DOCS\\", "README", ".TXT"},
               split_path_long("c:\\DOCS\\README.TXT"), "short");
}

TEST(SplitPath, LongSplitOfUtf8TextCutsCharacters) {
  // "Müller Bild.jpg": 8 bytes end after the blank, 8 characters after the
  // B; the extension's 4 bytes of ".jpé" end inside the é.
  const std::string name = "M\xC3\xBCller Bild.jp\xC3\xA9g";
  // Counting bytes is the default, and it leaves the first byte of the é alone at the end.
  expect_parts({"", "", "M\xC3\xBCller ", ".jp\xC3"}, split_path_long(name),
               "bytes");
  expect_parts({"", "", "M\xC3\xBCller B", ".jp\xC3\xA9"},
               split_path_long(name, name_text::utf8), "characters");
  expect_parts({"", "d\xC3\xA4/", "demo", ".txt"},
               split_path_long("d\xC3\xA4/demo.txt", name_text::utf8), "ASCII");
}

TEST(InDirectory, JoinsWithOneSeparator) {
  // The wanted paths are put together from macros because the separator written depends on the
  // platform.
  struct {
    const char* dir;
    const char* name;
    const char* path;
  } cases[] = {
      {"out/", "demo.upl", "out" QX_SEPARATOR "demo.upl"},
      {"out", "demo.upl", "out" QX_SEPARATOR "demo.upl"},
      {"../files", "data.bin",
       ".." QX_SEPARATOR "files" QX_SEPARATOR "data.bin"},
      // A trailing "\" is written "/" where it is no separator.
      {"out\\", "demo.u01", "out" QX_AFTER_BACKSLASH "demo.u01"},
      {"c:\\up\\", "demo.upl", "c:\\up" QX_AFTER_BACKSLASH "demo.upl"},
      {"/", "demo.upl", QX_SEPARATOR "demo.upl"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.path, in_directory(c.dir, c.name)) << c.dir;
}

// What a -u value names is asked of the file system, links followed, when
// its text does not already end in a separator.
TEST(NamesDirectory, BySeparatorOrByWhatIsThere) {
  QX_SKIP_ON_WINDOWS("symbolic links");
  testing::scratch_dir scratch;
  ASSERT_EQ(0, ::mkdir("out", 0755));
  testing::write_file("plain.txt", "x");
  // The links lead to a directory, to a file and to nothing; as they are followed, only the first
  // counts as a directory.
  ASSERT_EQ(0, ::symlink("out", "to_out"));
  ASSERT_EQ(0, ::symlink("plain.txt", "to_plain"));
  ASSERT_EQ(0, ::symlink("nowhere", "dangling"));
  native_file_system files;
  // Both "missing/" and "missing\" name a directory though nothing is there: the trailing
  // separator decides before the file system is asked.
  struct {
    const char* name;
    bool directory;
  } cases[] = {
      {"", false},         {"out", true},        {"out/", true},
      {"out\\", true},     {"./out", true},      {".", true},
      {"to_out", true},    {"missing/", true},   {"missing\\", true},
      {"missing", false},  {"plain.txt", false}, {"to_plain", false},
      {"dangling", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.directory, names_directory(files, c.name)) << c.name;
}

}  // namespace
}  // namespace qx
