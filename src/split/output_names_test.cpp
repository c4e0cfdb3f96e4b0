#include "split/output_names.h"

#include <gtest/gtest.h>

#include "support/separators.h"

namespace qx {
namespace {

TEST(OutputNames, PlacedByTheUploadName) {
  struct {
    const char* upload;
    bool upload_is_directory;
    bool beside_source;
    bool one_upload_file;
    char letter;
    unsigned j;
    const char* name;
  } cases[] = {
      // Parts in the working directory, or beside the source; the number
      // in two lower-case hex digits.
      {"", false, false, false, 'b', 1, "report.b01"},
      {"", false, false, false, 'b', 0xAB, "report.bab"},
      {"", false, true, false, 'b', 2, "in/report.b02"},
      {"", false, false, false, 'u', 3, "report.u03"},
      {"", false, true, false, 'v', 4, "in/report.v04"},
      // -u2 name: its name in front of the suffix; -u2 dir: in it.
      {"sep", false, false, false, 'u', 5, "sep.u05"},
      {"out/", true, true, false, 'u', 5, "out" QX_SEPARATOR "report.u05"},
      // The one upload file of -u, whatever the letter and number.
      {"", false, false, true, 'b', 7, "report.upl"},
      {"", false, true, true, 'u', 1, "in/report.upl"},
      {"up.dat", false, true, true, 'u', 1, "up.dat"},
      {"out", true, false, true, 'b', 1, "out" QX_SEPARATOR "report.upl"},
  };
  path_parts source;
  source.dir = "in/";
  source.name = "report";
  source.ext = "tx";
  for (const auto& c : cases) {
    settings s;
    s.upload_name = c.upload;
    s.parts_beside_source = c.beside_source;
    const output_names names =
        output_names_for(s, source, c.one_upload_file, c.upload_is_directory);
    EXPECT_EQ(c.name, output_name(names, c.letter, c.j))
        << c.upload << " " << c.letter << c.j;
    EXPECT_EQ(c.beside_source ? "in/report" : "report", names.unplaced_base);
  }
}

}  // namespace
}  // namespace qx
