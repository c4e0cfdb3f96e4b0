// End to end: sets whose names are devices on Windows ("aux.c"), cut
// elsewhere, rebuilt with the names of Windows, on real files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/console_text.h"
#include "support/fixed_timezone.h"
#include "support/patterned.h"
#include "support/reference_parts.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"
#include "support/windows_names.h"

namespace qx::testing {
namespace {

using names = std::vector<std::string>;

class CombineDeviceNames : public ::testing::Test {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;
  real_windows_names windows_;

  run_result run(const std::vector<std::string>& args) {
    return run_in_process(args, false, 952689600, &windows_.files());
  }
};

// A set of three parts whose header names the file as cut elsewhere.
reference_set set_of(const std::string& header_name) {
  return {patterned(12000, 3), 5000, header_name, "20000310120000"};
}

TEST_F(CombineDeviceNames, PartsHeldUnderscoredRebuildAnUnderscoredFile) {
  // The parts as a Windows user holds them, "_" before the device name,
  // named on the command line either way; a name typed in mixed case is
  // shown so, as any part's name is.
  struct {
    const char* header_name;
    const char* held_base;
    const char* typed;
    const char* shown;
    const char* rebuilt;
  } cases[] = {
      {"aux.c", "_aux", "aux.b01", "_aux.b01", "_aux.c"},
      {"aux.c", "_aux", "_aux.b01", "_aux.b01", "_aux.c"},
      {"con.txt", "_con", "CON.B01", "_con.b01", "_con.txt"},
      {"nul.dat", "_nul", "nul.b01", "_nul.b01", "_nul.dat"},
      {"prn", "_prn", "prn.b01", "_prn.b01", "_prn"},
      {"com1.log", "_com1", "com1.b01", "_com1.b01", "_com1.log"},
      {"LPT9.TXT", "_lpt9", "Lpt9.b01", "_Lpt9.b01", "_lpt9.txt"},
      // Only the target is a device: the parts keep their own name.
      {"aux.c", "cprog", "cprog.b01", "cprog.b01", "_aux.c"},
  };
  for (const auto& c : cases) {
    for (bool old_style : {false, true}) {
      SCOPED_TRACE(std::string(c.typed) + (old_style ? " old style" : ""));
      scratch_dir inner;
      const reference_set set = set_of(c.header_name);
      const std::string base = c.held_base;
      for (int k = 1; k <= 3; ++k)
        write_file(set_file_name(base, 'b', static_cast<unsigned>(k)),
                   old_style ? set.old_style(k) : set.new_style(k));
      run_result r = run({c.typed, "-sh"});
      EXPECT_EQ(0, r.exit_code);
      EXPECT_EQ(banner_shell + "[QX]:107 \"" + c.shown + "\"\n[QX]:109 \"" +
                    c.rebuilt + "\" 12000\n[QX]:0 0\n\n",
                r.output);
      EXPECT_EQ((names{c.rebuilt}), list_files());
      EXPECT_EQ(set.source, read_file(c.rebuilt));
    }
  }
}

TEST_F(CombineDeviceNames, MessagesNameThePartsAsWritten) {
  const reference_set set = set_of("aux.c");
  // Nothing there: the first part is missing under the name looked for.
  run_result none = run({"aux.b01", "-sh"});
  EXPECT_EQ(1, none.exit_code);
  EXPECT_EQ(banner_shell + "[QX]:100 \"_aux.B01\"\n[QX]:0 1\n\n", none.output);

  // Part 2 missing: the list names the target as it would be written.
  write_file("_aux.b01", set.new_style(1));
  write_file("_aux.b03", set.new_style(3));
  run_result short_one = run({"aux.b01", "-sh"});
  EXPECT_EQ(12, short_one.exit_code);
  EXPECT_EQ(banner_shell +
                "[QX]:107 \"_aux.b01\"\n[QX]:110 \"_aux.c\"\n[QX]:12 \n"
                "[QX]:111  02 \n[QX]:112 \n[QX]:0 12\n\n",
            short_one.output);
  EXPECT_EQ((names{"_aux.b01", "_aux.b03"}), list_files());
}

TEST_F(CombineDeviceNames, ElsewhereTheNamesStayAsTheyAre) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs a system on which aux.c is a name like any other";
#else
  const reference_set set = set_of("aux.c");
  for (int k = 1; k <= 3; ++k)
    write_file(set_file_name("aux", 'b', static_cast<unsigned>(k)),
               set.new_style(k));
  run_result r = run_in_process({"aux.b01", "-q"});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ((names{"aux.c"}), list_files());
  EXPECT_EQ(set.source, read_file("aux.c"));
#endif
}

}  // namespace
}  // namespace qx::testing
