// End to end: the intact slices of damaged, cut and header-damaged parts
// and recovery parts count, so that each slice needs recovery data only for
// the parts lost in it.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/console_text.h"
#include "support/fixed_timezone.h"
#include "support/patterned.h"
#include "support/reference_parts.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

using names = std::vector<std::string>;

// Five parts of 6000 bytes, each cut into four slices of 1536 bytes (the
// last 1392), and two recovery parts.
const reference_set ref{patterned(29000, 11), 6000, "data.bin",
                        "20000310120000"};
constexpr std::size_t slice = 1536;

std::string part(unsigned k) {
  return set_file_name("data", 'b', k);
}
std::string recovery(unsigned j) {
  return set_file_name("data", 'r', j);
}

// Where a part's data begins: behind its header's NUL and CRC line.
std::size_t data_start(const std::string& part_bytes) {
  return part_bytes.find('\0') + 6;
}

struct damage {
  std::string name;
  std::size_t data_offset;  // into the data (parts) or behind the table
  enum { flip, cut, header } what;
};

class CombineSlices : public ::testing::Test {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;

  static const std::map<std::string, std::string>& set() {
    static const auto* files = [] {
      auto* f = new std::map<std::string, std::string>;
      for (unsigned k = 1; k <= 5; ++k)
        (*f)[part(k)] = ref.new_style(static_cast<int>(k));
      for (unsigned j = 1; j <= 2; ++j)
        (*f)[recovery(j)] = reference_recovery_part(ref, j, 2);
      return f;
    }();
    return *files;
  }

  // Writes the set but the lost files, with the damage done.
  static void write_damaged(const names& lost,
                            const std::vector<damage>& damages) {
    for (auto [name, bytes] : set()) {
      if (std::find(lost.begin(), lost.end(), name) != lost.end()) continue;
      for (const damage& d : damages) {
        if (d.name != name) continue;
        // A recovery part's data ends 9 bytes before its end.
        const std::size_t start = name.find(".r") != std::string::npos
                                      ? bytes.size() - 9 - 6000
                                      : data_start(bytes);
        switch (d.what) {
          case damage::flip:
            bytes[start + d.data_offset] ^= 0x40;
            break;
          case damage::cut:
            bytes.resize(start + d.data_offset);
            break;
          case damage::header:
            bytes[10] ^= 0x01;
            break;
        }
      }
      write_file(name, bytes);
    }
  }
};

TEST_F(CombineSlices, SoundSlicesOfDamagedPartsCount) {
  struct {
    const char* what;
    names lost;
    std::vector<damage> damages;
    unsigned rebuilt;
  } cases[] = {
      {"three parts with a damaged byte each, in three slices",
       {},
       {{part(1), 10, damage::flip},
        {part(3), slice + 10, damage::flip},
        {part(5), 2 * slice + 10, damage::flip}},
       3},
      {"two parts cut short and one with a damaged byte",
       {},
       {{part(2), 2000, damage::cut},
        {part(4), 3500, damage::cut},
        {part(5), 100, damage::flip}},
       3},
      {"a damaged header of part 1 beside two lost parts",
       {part(2), part(4)},
       {{part(1), 0, damage::header}},
       2},
      {"a lost part, a damaged one and a damaged recovery part",
       {part(2)},
       {{part(3), slice + 5, damage::flip}, {recovery(1), 100, damage::flip}},
       2},
      {"the last part cut inside its last slice",
       {part(1)},
       {{part(5), 4700, damage::cut}},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir inner;
    write_damaged(c.lost, c.damages);
    run_result r = run_in_process({"data.b01"}, true);
    EXPECT_EQ(0, r.exit_code) << r.output;
    EXPECT_NE(std::string::npos,
              r.output.find("\n" + std::to_string(c.rebuilt) +
                            " part(s) rebuilt from recovery parts.\n"))
        << r.output;
    EXPECT_EQ((names{"data.bin"}), list_files());
    EXPECT_EQ(ref.source, read_file("data.bin"));
  }
}

// Three damaged bytes in one slice need three recovery slices there: the
// damaged parts are listed and erased, and one more part is asked for.
TEST_F(CombineSlices, OneSliceLostInThreePartsIsTooMuchForTwo) {
  write_damaged({}, {{part(1), 100, damage::flip},
                     {part(2), 200, damage::flip},
                     {part(3), 300, damage::flip}});
  run_result r = run_in_process({"data.b01"}, true);
  EXPECT_EQ(12, r.exit_code);
  EXPECT_EQ(banner_en + "Recombining \"data.b01\"\n" +
                "\n\nCouldn't create \"data.bin\"\n\nThe following parts are "
                "missing or have a bad CRC(*):\n"
                "\n 01* 02* 03*\n"
                "\n1 more part(s) needed: listed parts, or recovery parts 3\n"
                "(the sender makes them with: qx data.bin -6000 -p 3 -pr 3)."
                "\n"
                "\nThe files with bad CRCs have been erased.\n\nGet the listed "
                "parts and try again!\n\n",
            r.output);
  EXPECT_EQ((names{"data.b04", "data.b05", "data.r01", "data.r02"}),
            list_files());
}

// Recovery parts of the first version, which have no slice table, still
// rebuild, alone or beside those of the second.
TEST_F(CombineSlices, RecoveryPartsOfTheFirstVersionStillServe) {
  for (unsigned first_version : {1u, 2u}) {
    SCOPED_TRACE(first_version);
    scratch_dir inner;
    for (unsigned k = 1; k <= 5; ++k)
      if (k != 2 && k != 4)
        write_file(part(k), ref.new_style(static_cast<int>(k)));
    write_file(recovery(1), reference_recovery_part(ref, 1, 2, 1));
    write_file(recovery(2), reference_recovery_part(ref, 2, 2, first_version));
    run_result r = run_in_process({"data.b01", "-q"}, true);
    EXPECT_EQ(0, r.exit_code) << r.output;
    EXPECT_EQ((names{"data.bin"}), list_files());
    EXPECT_EQ(ref.source, read_file("data.bin"));
  }
}

}  // namespace
}  // namespace qx::testing
