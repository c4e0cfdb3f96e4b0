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

TEST(Make83NameUtf8, CountsCharactersAndKeepsLettersBeyondAscii) {
  struct row {
    std::string name, ext, want_name, want_ext;
  };
  const row rows[] = {
      // ASCII as make_83_name has it.
      {"My File", ".Txt", "my_file", "txt"},
      {"VERYLONGNAME", ".TEXT", "verylong", "tex"},
      {"FILE", ".", "file", ""},
      // Ü U+00DC is lower-cased to ü U+00FC, Ä U+00C4 to ä U+00E4; ß U+00DF
      // has no capital below it and stays.
      {"M\xC3\x9Cller", ".txt", "m\xC3\xBCller", "txt"},
      {"Gr\xC3\xB6\xC3\x9F"
       "e",
       ".D\xC3\x84T",
       "gr\xC3\xB6\xC3\x9F"
       "e",
       "d\xC3\xA4t"},
      // Eight and three characters, not bytes: g r ö ß e n ä n, ä n d.
      {"Gr\xC3\xB6\xC3\x9F"
       "en\xC3\xA4nderung",
       ".\xC3\xA4nde",
       "gr\xC3\xB6\xC3\x9F"
       "en\xC3\xA4n",
       "\xC3\xA4nd"},
      // À U+00C0 and Þ U+00DE are the ends of the capitals; × U+00D7 between
      // them is none.
      {"\xC3\x80\xC3\x97\xC3\x9E", "", "\xC3\xA0\xC3\x97\xC3\xBE", ""},
      // The no-break space U+00A0 and the control U+0085 become "_", as a
      // byte that is no sequence does; ░ U+2591 and U+1F600 stay.
      {"a\xC2\xA0"
       "b\xC2\x85",
       ".\xFF", "a_b_", "_"},
      {"\xE2\x96\x91\xF0\x9F\x98\x80", "", "\xE2\x96\x91\xF0\x9F\x98\x80", ""},
  };
  for (const row& r : rows) {
    std::string name = r.name, ext = r.ext;
    make_83_name_utf8(name, ext);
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
