#include "combine/target_name.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(TargetName, ReducedNamePlacedByUploadName) {
  struct {
    const char* header_name;
    const char* upload_name;
    const char* target;
  } cases[] = {
      {"demo.txt", "", "demo.txt"},
      {"C:\\DOCS\\Report-2024.tar.gz", "", "report-2.gz"},
      {"../../etc/passwd", "", "passwd"},
      {"..", "", "parts"},
      {"demo.txt", "out/", "out/demo.txt"},
      // A trailing "\" marks a directory, written "/" on this system.
      {"demo.txt", "c:\\up\\", "c:\\up/demo.txt"},
      {"demo.txt", "out\\", "out/demo.txt"},
      {"demo.txt", "renamed.dat", "renamed.dat"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.target,
              target_name_of(c.header_name, "dir/parts", c.upload_name))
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
  for (const auto& c : cases)
    EXPECT_EQ(c.temporary, temporary_name_of(c.target)) << c.target;
}

}  // namespace
}  // namespace qx
