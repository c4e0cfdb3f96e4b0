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
  for (const auto& c : cases)
    EXPECT_EQ(c.temporary, temporary_name_of(c.target)) << c.target;
}

}  // namespace
}  // namespace qx
