#include "combine/target_name.h"

#include <gtest/gtest.h>

#include "support/memory_file_system.h"
#include "support/separators.h"
#include "support/windows_names.h"

namespace qx {
namespace {

using testing::memory_file_system;
using testing::windows_names;

// The file systems of both kinds of names: bytes, as on Linux, and the
// UTF-8 text of Windows, with its code page 850 and its device names.
struct platforms {
  memory_file_system bytes;
  windows_names windows{bytes};
  const file_system& of(name_text text) const {
    if (text == name_text::utf8) return windows;
    return bytes;
  }
};

TEST(TargetName, ReducedNamePlacedByUploadName) {
  struct {
    const char* header_name;
    const char* upload_name;
    bool upload_is_directory;
    const char* target;
  } cases[] = {
      {"demo.txt", "", false, "demo.txt"},
      {"C:\\DOCS\\Report-2024.tar.gz", "", false, "report-2.gz"},
      {"../../etc/passwd", "", false, "passwd"},
      {"..", "", false, "parts"},
      {"demo.txt", "out/", true, "out" QX_SEPARATOR "demo.txt"},
      // A trailing "\" is written "/" where it is no separator.
      {"demo.txt", "c:\\up\\", true, "c:\\up" QX_AFTER_BACKSLASH "demo.txt"},
      {"demo.txt", "out\\", true, "out" QX_AFTER_BACKSLASH "demo.txt"},
      // A directory that is there needs no separator.
      {"demo.txt", "out", true, "out" QX_SEPARATOR "demo.txt"},
      {"demo.txt", "../files", true,
       ".." QX_SEPARATOR "files" QX_SEPARATOR "demo.txt"},
      {"demo.txt", "renamed.dat", false, "renamed.dat"},
  };
  const platforms fs;
  for (const auto& c : cases)
    EXPECT_EQ(c.target, target_name_of(fs.bytes, c.header_name, "dir/parts",
                                       c.upload_name, c.upload_is_directory))
        << c.header_name << " " << c.upload_name;
}

TEST(TargetName, Utf8NamesAreReducedByCharacters) {
  // 79 times ä and ".txt": the first 80 characters end at the dot, the
  // first 80 bytes in the middle of the ä.
  std::string many_a;
  for (int i = 0; i < 79; ++i) many_a += "\xC3\xA4";
  struct {
    std::string header_name;
    name_text text;
    std::string target;
  } cases[] = {
      {"m\xC3\xBCller.txt", name_text::utf8, "m\xC3\xBCller.txt"},
      {"m\xC3\xBCller.txt", name_text::bytes, "m__ller.txt"},
      {"C:\\DOCS\\\xC3\x84rger.txt", name_text::utf8, "\xC3\xA4rger.txt"},
      // split_path's cut of the name to 8 bytes leaves "Gr", ö, ß and "en".
      {"Gr\xC3\xB6\xC3\x9F"
       "en\xC3\xA4nderung.txt",
       name_text::utf8,
       "gr\xC3\xB6\xC3\x9F"
       "en\xC3\xA4n.txt"},
      {"Gr\xC3\xB6\xC3\x9F"
       "en\xC3\xA4nderung.txt",
       name_text::bytes, "gr____en.txt"},
      {many_a + ".txt", name_text::utf8,
       "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4"},
      {many_a + ".txt", name_text::bytes, "________"},
      {"   demo.txt", name_text::utf8, "demo.txt"},
      {"", name_text::utf8, "parts"},
  };
  const platforms fs;
  for (const auto& c : cases)
    EXPECT_EQ(c.target, target_name_of(fs.of(c.text), c.header_name,
                                       "dir/parts", "", false))
        << c.header_name;
}

TEST(TargetName, DeviceNamesOfWindowsGetAnUnderscoreThere) {
  // What the 8.3 form leaves is looked at, in the upload folder too; the
  // parts' base name "_aux" is one Windows can hold already.
  struct {
    const char* header_name;
    const char* upload_name;
    const char* on_windows;
    const char* elsewhere;
  } cases[] = {
      {"aux.c", "", "_aux.c", "aux.c"},
      {"CON.TXT", "", "_con.txt", "con.txt"},
      {"Nul", "", "_nul", "nul"},
      {"C:\\LPT9.LOG", "", "_lpt9.log", "lpt9.log"},
      {"com\xC2\xB9.txt", "", "_com\xC2\xB9.txt", "com__.txt"},
      {"aux.c", "out/", "out" QX_SEPARATOR "_aux.c",
       "out" QX_SEPARATOR "aux.c"},
      {"", "", "_aux", "_aux"},
      // Cleaned, these are no device names.
      {"aux .c", "", "aux_.c", "aux_.c"},
      {"con.tar.gz", "", "con_tar.gz", "con_tar.gz"},
      {"auxi.c", "", "auxi.c", "auxi.c"},
      {"com10.log", "", "com10.log", "com10.log"},
  };
  const platforms fs;
  for (const auto& c : cases) {
    const bool in_dir = *c.upload_name != '\0';
    EXPECT_EQ(c.on_windows, target_name_of(fs.windows, c.header_name, "_aux",
                                           c.upload_name, in_dir))
        << c.header_name;
    EXPECT_EQ(c.elsewhere, target_name_of(fs.bytes, c.header_name, "_aux",
                                          c.upload_name, in_dir))
        << c.header_name;
  }
}

TEST(TargetName, TemporaryNames) {
  struct {
    const char* target;
    const char* temporary;
  } cases[] = {
      {"demo.txt", "demo.$xt"},
      {"readme", "readme.$"},
      {"x.", "x.$"},
      {"out.d/readme", "out.d/readme.$"},
      {"out.d/a.b", "out.d/a.$"},
      {"c:\\up.x\\f", "c:\\up.x\\f.$"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.temporary, temporary_name_of(c.target)) << c.target;
    EXPECT_EQ(c.temporary, temporary_name_of(c.target, name_text::utf8))
        << c.target;
  }
}

TEST(TargetName, Utf8TemporaryNameTakesTheWholeCharacter) {
  EXPECT_EQ("bild.$xt", temporary_name_of("bild.\xC3\xA4xt", name_text::utf8));
  EXPECT_EQ("bild.$\xA4xt", temporary_name_of("bild.\xC3\xA4xt"));
  EXPECT_EQ("\xC3\xA4.d/x.$",
            temporary_name_of("\xC3\xA4.d/x.\xE2\x96\x91", name_text::utf8));
}

}  // namespace
}  // namespace qx
