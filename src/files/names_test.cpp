#include "files/names.h"

#include <gtest/gtest.h>

#include <string>

namespace qx {
namespace {

TEST(CleanNameChars, KeepsDigitsLettersAndSevenMarks) {
  std::string text = "AZaz09-_#!@$~ .+=/\\:*?\"<>|";
  clean_name_chars(text);
  EXPECT_EQ("azaz09-_#!@$~_____________", text);
}

TEST(CleanNameChars, HighAndControlBytesBecomeUnderscores) {
  std::string text = "\x80\xC4\xFF\x01\x7F";
  text.push_back('\0');
  clean_name_chars(text);
  EXPECT_EQ("______", text);
}

TEST(Make83Name, ReducesSplitNameAndExtension) {
  struct row {
    std::string name, ext, want_name, want_ext;
  };
  const row rows[] = {
      {"My File", ".Txt", "my_file", "txt"},
      {"READ-ME!", ".DOC", "read-me!", "doc"},
      {"a+b=c", ".txt", "a_b_c", "txt"},
      {"archive.", ".gz", "archive_", "gz"},
      {"DATA", ".JSO", "data", "jso"},
      {"NOEXT", "", "noext", ""},
      {"FILE", ".", "file", ""},
      {"", ".PRO", "", "pro"},
      {"", "", "", ""},
      {"Gr\xF6\xDF"
       "e",
       ".\x84xt", "gr__e", "_xt"},
      {"VERYLONGNAME", ".TEXT", "verylong", "tex"},
  };
  for (const row& r : rows) {
    std::string name = r.name, ext = r.ext;
    make_83_name(name, ext);
    EXPECT_EQ(r.want_name, name) << r.name << r.ext;
    EXPECT_EQ(r.want_ext, ext) << r.name << r.ext;
  }
}

TEST(Fold83Case, LowersOnlyPathsWithoutLowerCase) {
  struct row {
    std::string path, want;
  };
  const row rows[] = {
      {"README.TXT", "readme.txt"},
      {"C:\\DOCS\\README.TXT", "c:\\docs\\readme.txt"},
      {"c:\\docs\\README.TXT", "c:\\docs\\README.TXT"},
      {"README.txt", "README.txt"},
      {"VERYLONGNAME.TEXT", "verylongname.text"},
      {"123.456", "123.456"},
      {"", ""},
      {"\xC4PFEL.TXT", "\xC4pfel.txt"},
      {"\xE4PFEL.TXT", "\xE4pfel.txt"},
  };
  for (const row& r : rows) {
    std::string path = r.path;
    fold_83_case(path);
    EXPECT_EQ(r.want, path) << r.path;
  }
}

}  // namespace
}  // namespace qx
