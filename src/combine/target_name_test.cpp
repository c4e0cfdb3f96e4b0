#include "combine/target_name.h"

#include <gtest/gtest.h>

#include "support/separators.h"

namespace qx {
namespace {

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
      {"demo.txt", "out/", true, "out/demo.txt"},
      // A trailing "\" is written "/" where it is no separator.
      {"demo.txt", "c:\\up\\", true, "c:\\up" QX_AFTER_BACKSLASH "demo.txt"},
      {"demo.txt", "out\\", true, "out" QX_AFTER_BACKSLASH "demo.txt"},
      // A directory that is there needs no separator.
      {"demo.txt", "out", true, "out/demo.txt"},
      {"demo.txt", "../files", true, "../files/demo.txt"},
      {"demo.txt", "renamed.dat", false, "renamed.dat"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.target, target_name_of(c.header_name, "dir/parts",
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
  for (const auto& c : cases)
    EXPECT_EQ(c.target,
              target_name_of(c.header_name, "dir/parts", "", false, c.text))
        << c.header_name;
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
