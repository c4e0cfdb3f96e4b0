// End to end: files beside a set that are not what their names say (a part
// or recovery part of another cut or version, parts saved under each
// other's names, a damaged spelling beside a sound one, a first part that
// is no part at all) are outvoted, used at their own numbers, or kept and
// named; none whose own CRCs hold is erased.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "files/native_file_system.h"
#include "support/console_text.h"
#include "support/faulty_file_system.h"
#include "support/fixed_timezone.h"
#include "support/forwarding_file_system.h"
#include "support/patterned.h"
#include "support/posix_on_windows.h"
#include "support/reference_parts.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

using names = std::vector<std::string>;
using files = std::map<std::string, std::string>;

const reference_set ref{patterned(100, 3), 20, "data.bin", "20000310120000"};

std::string part(unsigned k) {
  return set_file_name("data", 'b', k);
}
std::string recovery(unsigned j) {
  return set_file_name("data", 'r', j);
}

// The set's parts but those lost, and its first `count` recovery parts but
// those lost.
files set_with(unsigned count, const names& lost) {
  files f;
  for (unsigned k = 1; k <= 5; ++k)
    f[part(k)] = ref.new_style(static_cast<int>(k));
  for (unsigned j = 1; j <= count; ++j)
    f[recovery(j)] = reference_recovery_part(ref, j, count);
  for (const std::string& name : lost) f.erase(name);
  return f;
}

void write_all(const files& f) {
  for (const auto& [name, bytes] : f) write_file(name, bytes);
}

class CombineWitnesses : public ::testing::Test {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;
};

const std::string done =
    "\n\n\"data.bin\" (100 Bytes) successfully recombined!\n\nDone.\n";

// A stranger under one of the set's names is one voice against the rest:
// the set is rebuilt from the others, and the stranger stays as it was.
TEST_F(CombineWitnesses, StrangersAreOutvotedAndStay) {
  const reference_set later_cut{ref.source, 25, "data.bin", "20000310120000"};
  const reference_set edited{patterned(100, 9), 20, "data.bin",
                             "20000310120002"};
  // Another version with the same name, length and time: only the CRCs
  // tell it.
  const reference_set twin{patterned(100, 9), 20, "data.bin", "20000310120000"};
  const reference_set longer{patterned(120, 3), 20, "data.bin",
                             "20000310120000"};
  struct {
    const char* what;
    files set;
    std::string stranger;
    std::string bytes;
  } cases[] = {
      {"part 1 of a later cut", set_with(2, {}), part(1),
       later_cut.new_style(1)},
      {"the last part of a longer version", set_with(1, {}), part(5),
       longer.new_style(5)},
      {"a recovery part of an edited version", set_with(2, {part(3)}),
       recovery(2), reference_recovery_part(edited, 2, 2)},
      {"a recovery part of a twin", set_with(2, {part(2)}), recovery(1),
       reference_recovery_part(twin, 1, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir inner;
    files set = c.set;
    set[c.stranger] = c.bytes;
    write_all(set);
    run_result r = run_in_process({"data.b01"}, true);
    EXPECT_EQ(0, r.exit_code) << r.output;
    EXPECT_EQ(banner_en + "Recombining \"data.b01\"\n\n\"" + c.stranger +
                  "\" is of another file: kept.\n"
                  "\n1 part(s) rebuilt from recovery parts.\n" +
                  done,
              r.output);
    names left{"data.bin", c.stranger};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, list_files());
    EXPECT_EQ(ref.source, read_file("data.bin"));
    EXPECT_EQ(c.bytes, read_file(c.stranger));
  }
}

// Files saved under each other's names are used at the numbers their
// headers give, and said so.
TEST_F(CombineWitnesses, SwappedNamesAreUsedAtTheirNumbers) {
  files set = set_with(2, {part(4)});
  std::swap(set[part(2)], set[part(3)]);
  std::swap(set[recovery(1)], set[recovery(2)]);
  write_all(set);
  run_result r = run_in_process({"data.b01"}, true);
  EXPECT_EQ(0, r.exit_code) << r.output;
  EXPECT_EQ(banner_en + "Recombining \"data.b01\"\n" +
                "\n\"data.b02\" is \"data.b03\" of the set: used as such.\n"
                "\n\"data.b03\" is \"data.b02\" of the set: used as such.\n"
                "\n\"data.r01\" is \"data.r02\" of the set: used as such.\n"
                "\n1 part(s) rebuilt from recovery parts.\n" +
                done,
            r.output);
  EXPECT_EQ((names{"data.bin"}), list_files());
  EXPECT_EQ(ref.source, read_file("data.bin"));

  // Without recovery parts too.
  scratch_dir inner;
  set = set_with(0, {});
  std::swap(set[part(1)], set[part(5)]);
  write_all(set);
  r = run_in_process({"data.b01", "-sh"});
  EXPECT_EQ(0, r.exit_code) << r.output;
  EXPECT_EQ(banner_shell + "[QX]:107 \"data.b01\"\n" +
                "[QX]:32 \"data.b01\" \"data.b05\"\n"
                "[QX]:32 \"data.b05\" \"data.b01\"\n"
                "[QX]:109 \"data.bin\" 100\n[QX]:0 0\n\n",
            r.output);
  EXPECT_EQ(ref.source, read_file("data.bin"));
}

// A damaged file does not hide a sound one under another spelling of its
// name: both are tried, and the damaged one goes.
TEST_F(CombineWitnesses, ADamagedSpellingDoesNotHideASoundOne) {
  QX_SKIP_ON_WINDOWS("two files whose names differ only by case");
  std::string damaged = ref.new_style(3);
  damaged[damaged.size() - 30] ^= 1;
  std::string bad_header = ref.new_style(1);
  bad_header[7] = '9';
  struct {
    const char* what;
    unsigned k;  // the part whose file gives way to two spellings
    files extra;
  } cases[] = {
      {"a damaged lower-case part 3",
       3,
       {{"data.b03", damaged}, {"DATA.B03", ref.new_style(3)}}},
      {"a damaged upper-case part 3",
       3,
       {{"data.b03", ref.new_style(3)}, {"DATA.B03", damaged}}},
      {"a damaged header of part 1",
       1,
       {{"data.b01", bad_header}, {"DATA.B01", ref.new_style(1)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir inner;
    files set = set_with(0, {part(c.k)});
    for (const auto& [name, bytes] : c.extra) set[name] = bytes;
    write_all(set);
    run_result r = run_in_process({"data.b01"}, true);
    EXPECT_EQ(0, r.exit_code) << r.output;
    EXPECT_EQ((names{"data.bin"}), list_files());
    EXPECT_EQ(ref.source, read_file("data.bin"));
  }
}

// A first part that is no part at all, where recovery parts of the set
// lie beside it: the others name the set, part 1 is rebuilt, and the file
// that stood there stays.
TEST_F(CombineWitnesses, AFirstPartThatIsNoPartIsRebuiltAndStays) {
  const std::string cases[] = {
      "",
      ref.new_style(1).substr(0, 12),
      "*** Error: message not found\r\n",
  };
  for (const std::string& first : cases) {
    SCOPED_TRACE(first);
    scratch_dir inner;
    files set = set_with(1, {});
    set[part(1)] = first;
    write_all(set);
    run_result r = run_in_process({"data.b01"}, true);
    EXPECT_EQ(0, r.exit_code) << r.output;
    EXPECT_EQ(banner_en + "Recombining \"data.b01\"\n" +
                  "\n\"data.b01\" is no part: kept.\n"
                  "\n1 part(s) rebuilt from recovery parts.\n" +
                  done,
              r.output);
    EXPECT_EQ((names{"data.b01", "data.bin"}), list_files());
    EXPECT_EQ(first, read_file("data.b01"));
    EXPECT_EQ(ref.source, read_file("data.bin"));
  }
}

// A file system that finds files by name but cannot list the folder.
class unlisted_file_system : public forwarding_file_system {
 public:
  using forwarding_file_system::forwarding_file_system;
  std::optional<std::vector<directory_entry>> list_directory(
      const std::string&) override {
    return std::nullopt;
  }
};

// Recovery parts are found by their names, as parts are: a folder that
// cannot be listed still rebuilds, and the run says it could not look for
// other spellings.
TEST_F(CombineWitnesses, AFolderThatCannotBeListedStillRebuilds) {
  for (bool lost : {false, true}) {
    SCOPED_TRACE(lost);
    scratch_dir inner;
    write_all(set_with(1, lost ? names{part(2)} : names{}));
    native_file_system real;
    unlisted_file_system unlisted(real);
    run_result r =
        run_in_process({"data.b01", "-sh"}, false, 952689600, &unlisted);
    EXPECT_EQ(0, r.exit_code) << r.output;
    EXPECT_EQ(banner_shell + "[QX]:107 \"data.b01\"\n[QX]:34 \".\"\n" +
                  (lost ? "[QX]:23 1\n" : "") +
                  "[QX]:109 \"data.bin\" 100\n[QX]:0 0\n\n",
              r.output);
    EXPECT_EQ((names{"data.bin"}), list_files());
  }
}

// A file of a recovery part's name that is no recovery part of the set
// does not turn the combine into a rebuild: the parts are copied as they
// are, and what is missing is listed, on a disk that holds only them.
// Where the recovery parts of the set are too few, nothing is written.
TEST_F(CombineWitnesses, NothingIsWrittenThatNoRebuildNeeds) {
  struct {
    const char* what;
    files set;
    std::int64_t budget;  // bytes the disk still takes
  } cases[] = {
      {"an archive named like a recovery part",
       [] {
         files f = set_with(0, {part(3)});
         f["data.r01"] = "Rar!\x1a\x07 not ours";
         return f;
       }(),
       80},
      {"too few recovery parts", set_with(1, {part(2), part(4)}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir inner;
    write_all(c.set);
    native_file_system real;
    faulty_file_system logged(real);
    logged.set_write_budget(c.budget);
    run_result r = run_in_process({"data.b01", "-q"}, true, 952689600, &logged);
    EXPECT_EQ(12, r.exit_code);
    names left;
    for (const auto& [name, bytes] : c.set) left.push_back(name);
    EXPECT_EQ(left, list_files());
  }
}

// Recovery data made to hold: its bytes changed and its CRC-32 line
// written anew over them.
std::string forged(std::string part) {
  part[part.size() - 20] ^= 0x55;
  char line[16];
  std::snprintf(
      line, sizeof line, "%08X\n",
      static_cast<unsigned>(reference_crc32(part.substr(0, part.size() - 9))));
  return part.replace(part.size() - 9, 9, line);
}

// Recovery parts that hold their own CRCs but give what the set is not are
// found out by the file's CRCs, and others are tried: the file is rebuilt
// whenever the sound ones allow, and those found out stay.
TEST_F(CombineWitnesses, RecoveryPartsTheFileRefutesArePassedOver) {
  const reference_set twin{patterned(100, 9), 20, "data.bin", "20000310120000"};
  struct {
    const char* what;
    files set;
    names strangers;
  } cases[] = {
      {"a forged recovery part before the sound one",
       [] {
         files f = set_with(2, {part(2)});
         f[recovery(1)] = forged(f[recovery(1)]);
         return f;
       }(),
       {recovery(1)}},
      // Two recovery parts of a twin outvote the set's one, and the last
      // part, which would name the set's CRC, is lost.
      {"the recovery parts of a twin outvote the set's",
       [&] {
         files f = set_with(3, {part(5)});
         f[recovery(1)] = reference_recovery_part(twin, 1, 3);
         f[recovery(2)] = reference_recovery_part(twin, 2, 3);
         return f;
       }(),
       {recovery(1), recovery(2)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir inner;
    write_all(c.set);
    run_result r = run_in_process({"data.b01"}, true);
    EXPECT_EQ(0, r.exit_code) << r.output;
    EXPECT_EQ(ref.source, read_file("data.bin"));
    names left{"data.bin"};
    for (const std::string& name : c.strangers) {
      left.push_back(name);
      EXPECT_EQ(c.set.at(name), read_file(name));
      EXPECT_NE(std::string::npos,
                r.output.find("\"" + name + "\" is of another file: kept."))
          << r.output;
    }
    EXPECT_EQ(left, list_files());
  }
}

// Where strangers tie with the set and win the tie (they hold part 1's
// place), the set that the files can rebuild is tried as well.
TEST_F(CombineWitnesses, ASetThatTiesWithStrangersIsStillRebuilt) {
  const reference_set small{patterned(40, 3), 20, "data.bin", "20000310120000"};
  const reference_set stranger{patterned(60, 9), 20, "data.bin",
                               "20000310120004"};
  files set{{part(1), stranger.new_style(1)},
            {part(2), stranger.new_style(2)},
            {recovery(1), reference_recovery_part(small, 1, 2)},
            {recovery(2), reference_recovery_part(small, 2, 2)}};
  write_all(set);
  run_result r = run_in_process({"data.b01"}, true);
  EXPECT_EQ(0, r.exit_code) << r.output;
  EXPECT_EQ(small.source, read_file("data.bin"));
  EXPECT_EQ((names{"data.b01", "data.b02", "data.bin"}), list_files());
  EXPECT_EQ(banner_en + "Recombining \"data.b01\"\n" +
                "\n\"data.b01\" is of another file: kept.\n"
                "\n\"data.b02\" is of another file: kept.\n"
                "\n2 part(s) rebuilt from recovery parts.\n"
                "\n\n\"data.bin\" (40 Bytes) successfully recombined!\n\n"
                "Done.\n",
            r.output);
}

// A part of another cut whose own recovery part lies beside it is one
// voice of its set, not a lone stranger: when the set decided on cannot
// be rebuilt, it stays with everything else, named.
TEST_F(CombineWitnesses, AStrangerWhoseRecoveryPartSpeaksStays) {
  const reference_set later_cut{ref.source, 25, "data.bin", "20000310120000"};
  files set = set_with(0, {});
  set[part(2)] = later_cut.new_style(2);
  set[recovery(1)] = reference_recovery_part(later_cut, 1, 1);
  write_all(set);
  run_result r = run_in_process({"data.b01", "-sh"});
  EXPECT_EQ(12, r.exit_code) << r.output;
  EXPECT_EQ(banner_shell + "[QX]:107 \"data.b01\"\n" +
                "[QX]:30 \"data.b02\"\n[QX]:30 \"data.r01\"\n"
                "[QX]:110 \"data.bin\"\n[QX]:12 \n[QX]:111  02 \n"
                "[QX]:112 \n[QX]:0 12\n\n",
            r.output);
  for (const auto& [name, bytes] : set) EXPECT_EQ(bytes, read_file(name));
}

// The source with one byte changed: another version of the same name and
// size, which only the CRCs tell from it.
std::string edited_at(std::string source, std::size_t at) {
  source[at] ^= 0x01;
  return source;
}

// 6000 bytes in parts of 2000: two slices of 1024 bytes to a part; and a
// twin of it edited in the second slice of part 2.
const reference_set wide{patterned(6000, 3), 2000, "data.bin",
                         "20000310120000"};
const reference_set wide_twin{edited_at(wide.source, 2000 + 1500), 2000,
                              "data.bin", "20000310120000"};

// A second spelling of a part that the rebuild had no need to read, or
// read only in part, is read whole before it goes: one that holds another
// version's data (the same name, size and time, only the CRCs tell it)
// stays and is named, and a true copy goes with the rest.
TEST_F(CombineWitnesses, ASpellingTheRunDidNotNeedIsReadBeforeItGoes) {
  QX_SKIP_ON_WINDOWS("two files whose names differ only by case");
  const reference_set twin{edited_at(ref.source, 45), 20, "data.bin",
                           "20000310120000"};
  // The lower-case part 2 of the wide set damaged in its first slice: only
  // that slice is wanted from the twin's part 2 in capitals.
  std::string damaged = wide.new_style(2);
  damaged[damaged.size() - 1900] ^= 0x01;
  struct {
    const char* what;
    const reference_set& set;
    files there;
    names left;
  } cases[] = {
      {"another version's part 3, never read",
       ref,
       [&] {
         files f = set_with(0, {});
         f["DATA.B03"] = twin.new_style(3);
         return f;
       }(),
       {"DATA.B03", "data.bin"}},
      {"a copy of part 3, never read",
       ref,
       [&] {
         files f = set_with(0, {});
         f["DATA.B03"] = ref.new_style(3);
         return f;
       }(),
       {"data.bin"}},
      {"another version's part 2, read in its first slice",
       wide,
       {{part(1), wide.new_style(1)},
        {part(2), damaged},
        {"DATA.B02", wide_twin.new_style(2)},
        {part(3), wide.new_style(3)},
        {recovery(1), reference_recovery_part(wide, 1, 1)}},
       {"DATA.B02", "data.bin"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir inner;
    write_all(c.there);
    run_result r = run_in_process({"data.b01"}, true);
    EXPECT_EQ(0, r.exit_code) << r.output;
    EXPECT_EQ(c.set.source, read_file("data.bin"));
    const names now = list_files();
    EXPECT_EQ(c.left, now);
    if (now != c.left) continue;
    for (const std::string& name : c.left)
      if (name != "data.bin") {
        EXPECT_EQ(c.there.at(name), read_file(name));
        EXPECT_NE(std::string::npos,
                  r.output.find("\"" + name + "\" is of another file: kept."))
            << r.output;
      }
  }
}

// A part of a twin in its place holds its own CRCs, but not the slice CRCs
// of the set's table: the slices it gets wrong are rebuilt, and the part
// stays as of another file.
TEST_F(CombineWitnesses, APartWhoseSlicesTheTableRefutesIsRebuilt) {
  files set{{part(1), wide.new_style(1)},
            {part(2), wide_twin.new_style(2)},
            {part(3), wide.new_style(3)},
            {recovery(1), reference_recovery_part(wide, 1, 1)}};
  write_all(set);
  run_result r = run_in_process({"data.b01", "-sh"});
  EXPECT_EQ(0, r.exit_code) << r.output;
  EXPECT_EQ(banner_shell +
                "[QX]:107 \"data.b01\"\n[QX]:30 \"data.b02\"\n"
                "[QX]:23 1\n[QX]:109 \"data.bin\" 6000\n[QX]:0 0\n\n",
            r.output);
  EXPECT_EQ(wide.source, read_file("data.bin"));
  EXPECT_EQ((names{"data.b02", "data.bin"}), list_files());
  EXPECT_EQ(set[part(2)], read_file(part(2)));
}

// A second spelling of part 1 that names another set is no later part
// that strays in: where no recovery part speaks, part 1 of the set
// decides, as it always has, and the other part 1 stays, named. Where the
// later parts do not agree on another set, the lower-case part 1 decides;
// a later part of the other part 1's set has a part 1 of its own beside
// it, and is no stranger that goes either. One of a third set is.
TEST_F(CombineWitnesses, AnotherSetsFirstPartAndItsPartsStay) {
  QX_SKIP_ON_WINDOWS("two files whose names differ only by case");
  const reference_set later_cut{ref.source, 25, "data.bin", "20000310120000"};
  const reference_set longer{patterned(120, 3), 20, "data.bin",
                             "20000310120000"};
  struct {
    const char* what;
    files set;
    int code;
    std::string shown;
    names left;
  } cases[] = {
      {"another set's part 1",
       [&] {
         files f = set_with(0, {});
         f["DATA.B01"] = later_cut.new_style(1);
         return f;
       }(),
       0,
       "[QX]:30 \"DATA.B01\"\n[QX]:109 \"data.bin\" 100\n[QX]:0 0\n\n",
       {"DATA.B01", "data.bin"}},
      {"and a later part of its set",
       [&] {
         files f = set_with(0, {part(4), part(5)});
         f["DATA.B01"] = later_cut.new_style(1);
         f[part(2)] = longer.new_style(2);
         f[part(3)] = later_cut.new_style(3);
         return f;
       }(),
       12,
       "[QX]:30 \"DATA.B01\"\n[QX]:30 \"data.b03\"\n[QX]:110 \"data.bin\"\n"
       "[QX]:12 \n[QX]:111  02 \n[QX]:111  03 \n[QX]:111  04 \n"
       "[QX]:111  05 \n[QX]:12 \n[QX]:112 \n[QX]:0 12\n\n",
       {"DATA.B01", "data.b01", "data.b03"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir inner;
    write_all(c.set);
    run_result r = run_in_process({"data.b01", "-sh"});
    EXPECT_EQ(c.code, r.exit_code) << r.output;
    EXPECT_EQ(banner_shell + "[QX]:107 \"data.b01\"\n" + c.shown, r.output);
    EXPECT_EQ(c.left, list_files());
    for (const std::string& name : c.left)
      if (c.set.contains(name) && file_exists(name)) {
        EXPECT_EQ(c.set.at(name), read_file(name));
      }
  }
}

// Where part 1 is lost and strangers tie with a set that its recovery
// parts alone can rebuild, the strangers win the tie by coming first, but
// the set is still tried before the run gives up.
TEST_F(CombineWitnesses, ASetTiedWithStrangersIsTriedWithPartOneLost) {
  const reference_set small{patterned(40, 3), 20, "data.bin", "20000310120000"};
  files set{{part(2), ref.new_style(2)},
            {part(3), ref.new_style(3)},
            {recovery(1), reference_recovery_part(small, 1, 2)},
            {recovery(2), reference_recovery_part(small, 2, 2)}};
  write_all(set);
  run_result r = run_in_process({"data.b01", "-sh"});
  EXPECT_EQ(0, r.exit_code) << r.output;
  // Part 3's place is past the two parts of the set: no business of it.
  EXPECT_EQ(banner_shell + "[QX]:107 \"data.r01\"\n[QX]:30 \"data.b02\"\n" +
                "[QX]:23 2\n[QX]:109 \"data.bin\" 40\n[QX]:0 0\n\n",
            r.output);
  ASSERT_EQ((names{"data.b02", "data.b03", "data.bin"}), list_files());
  EXPECT_EQ(small.source, read_file("data.bin"));

  // A file with a wrong magic line in a later part's place of the
  // strangers' set ends their try, not the run.
  scratch_dir inner;
  set[part(3)] = reference_recovery_part(ref, 1, 1);
  set[part(4)] = ref.new_style(4);
  write_all(set);
  r = run_in_process({"data.b01", "-sh"});
  EXPECT_EQ(0, r.exit_code) << r.output;
  ASSERT_TRUE(file_exists("data.bin"));
  EXPECT_EQ(small.source, read_file("data.bin"));
}

// A last part whose trailer is damaged names a CRC of no file: against the
// one recovery part of the set it is not the word that decides, and the
// part is rebuilt.
TEST_F(CombineWitnesses, ADamagedLastPartDoesNotOutvoteARecoveryPart) {
  files set = set_with(1, {});
  std::string& last = set[part(5)];
  last[last.size() - 17] ^= 0x01;  // a digit of the whole-file CRC line
  write_all(set);
  run_result r = run_in_process({"data.b01", "-sh"});
  EXPECT_EQ(0, r.exit_code) << r.output;
  EXPECT_EQ(banner_shell + "[QX]:107 \"data.b01\"\n[QX]:23 1\n" +
                "[QX]:109 \"data.bin\" 100\n[QX]:0 0\n\n",
            r.output);
  ASSERT_EQ((names{"data.bin"}), list_files());
  EXPECT_EQ(ref.source, read_file("data.bin"));
}

// A file in part 1's place that is no part (text, or a wrong magic line)
// does not end the run where the later parts name the set: part 1 saved
// under another spelling of a later part's name is used, and the file in
// its place stays; where part 1 is nowhere, it is listed as missing.
TEST_F(CombineWitnesses, NoPartInPartOnesPlaceBesideTheSetsParts) {
  QX_SKIP_ON_WINDOWS("two files whose names differ only by case");
  for (const std::string& first :
       {std::string("*** Error: message not found\r\n"),
        ">QY<\n" + ref.new_style(1).substr(5)}) {
    SCOPED_TRACE(first.substr(0, 4));
    scratch_dir inner;
    files set = set_with(0, {});
    set["DATA.B02"] = set[part(1)];
    set[part(1)] = first;
    write_all(set);
    run_result r = run_in_process({"data.b01", "-sh"});
    EXPECT_EQ(0, r.exit_code) << r.output;
    EXPECT_EQ(banner_shell + "[QX]:107 \"data.b01\"\n" +
                  "[QX]:32 \"DATA.B02\" \"data.b01\"\n"
                  "[QX]:33 \"data.b01\"\n[QX]:109 \"data.bin\" 100\n"
                  "[QX]:0 0\n\n",
              r.output);
    EXPECT_EQ((names{"data.b01", "data.bin"}), list_files());
    EXPECT_EQ(first, read_file("data.b01"));

    scratch_dir without;
    set.erase("DATA.B02");
    write_all(set);
    r = run_in_process({"data.b01", "-sh"});
    EXPECT_EQ(banner_shell + "[QX]:107 \"data.b01\"\n[QX]:33 \"data.b01\"\n" +
                  "[QX]:110 \"data.bin\"\n[QX]:12 \n[QX]:111  01 \n"
                  "[QX]:112 \n[QX]:0 12\n\n",
              r.output);
    for (const auto& [name, bytes] : set) EXPECT_EQ(bytes, read_file(name));
  }
}

// No set with recovery parts is cut in the old style: where recovery
// parts speak, an old-style file in part 1's place (another set's part 1,
// or bytes that begin with the old style's word) is a stranger to the set
// they name, which is rebuilt; the file stays.
TEST_F(CombineWitnesses, AnOldStyleFirstPartBesideRecoveryPartsIsAStranger) {
  const reference_set other{patterned(60, 9), 20, "other.bin", "", 0x24E47BC6};
  for (const std::string& first :
       {other.old_style(1), std::string("ie\x05\x07 not a part", 16)}) {
    SCOPED_TRACE(first.substr(2, 4));
    scratch_dir inner;
    files set = set_with(1, {});
    set[part(1)] = first;
    write_all(set);
    run_result r = run_in_process({"data.b01", "-sh"});
    EXPECT_EQ(banner_shell + "[QX]:107 \"data.b01\"\n[QX]:30 \"data.b01\"\n" +
                  "[QX]:23 1\n[QX]:109 \"data.bin\" 100\n[QX]:0 0\n\n",
              r.output);
    ASSERT_EQ((names{"data.b01", "data.bin"}), list_files());
    EXPECT_EQ(ref.source, read_file("data.bin"));
    EXPECT_EQ(first, read_file("data.b01"));
  }
}

// Two spellings of recovery part 1, one cut short in its second slice:
// each slice of the rebuild reads the one that holds it, the cut one in
// the first, the sound one in the second, also where a twin's recovery
// part 2 stands beside the set's.
TEST_F(CombineWitnesses, TwoSpellingsOfARecoveryPartServeTheirSlices) {
  QX_SKIP_ON_WINDOWS("two files whose names differ only by case");
  for (bool twin : {false, true}) {
    SCOPED_TRACE(twin);
    scratch_dir inner;
    files set{{part(2), wide.new_style(2)}, {part(3), wide.new_style(3)}};
    for (unsigned j = 1; j <= 3; ++j)
      set[recovery(j)] = reference_recovery_part(wide, j, 3);
    set["Data.r01"] = set[recovery(1)];
    // Cut within the recovery data's second slice (bytes 1024 to 2000).
    set[recovery(1)].resize(set[recovery(1)].size() - 9 - 500);
    if (twin) set["dAta.R02"] = reference_recovery_part(wide_twin, 2, 3);
    write_all(set);
    run_result r = run_in_process({"data.b01", "-sh"});
    EXPECT_EQ(banner_shell + "[QX]:107 \"data.r01\"\n[QX]:28 \"data.r01\"\n" +
                  (twin ? "[QX]:30 \"dAta.R02\"\n" : "") +
                  "[QX]:23 1\n[QX]:109 \"data.bin\" 6000\n[QX]:0 0\n\n",
              r.output);
    ASSERT_TRUE(file_exists("data.bin"));
    EXPECT_EQ(wide.source, read_file("data.bin"));
  }
}

// A twin of the set (the same name, length and time) whose data differs
// only within the given parts: its other parts hold the set's data, and
// its parts from the first edited one on carry its own CRCs of the file so
// far.
reference_set twin_within(std::initializer_list<int> parts) {
  std::string source = ref.source;
  for (int k : parts) source[static_cast<std::size_t>(k - 1) * 20 + 5] ^= 0x55;
  return {source, 20, "data.bin", "20000310120000"};
}

// A twin's part in a part's place, or its recovery parts beside the set,
// cost no part: where the twin's data is the set's, the part serves it
// whatever CRC of the file so far its trailer names; where the table of
// the twin's recovery parts refuses the set's parts, the parts, sound by
// their own CRCs and their chain, make the file; and where a part under
// its own name is the twin's, another file of the same part is tried.
TEST_F(CombineWitnesses, ATwinsFilesCostNoPart) {
  const reference_set twin = twin_within({2});
  struct {
    const char* what;
    files set;
    std::string output;
    names left;
  } cases[] = {
      {"the twin's last part, part 2 lost",
       [&] {
         files f = set_with(2, {part(2)});
         f[part(5)] = twin.new_style(5);
         return f;
       }(),
       "[QX]:23 1\n",
       {"data.bin"}},
      {"the twin's last part beside every part",
       [&] {
         files f = set_with(2, {});
         f[part(5)] = twin.new_style(5);
         return f;
       }(),
       "",
       {"data.bin"}},
      {"the twin's recovery parts beside every part",
       [&] {
         files f = set_with(0, {});
         f[recovery(1)] = reference_recovery_part(twin, 1, 2);
         f[recovery(2)] = reference_recovery_part(twin, 2, 2);
         return f;
       }(),
       "[QX]:30 \"data.r01\"\n[QX]:30 \"data.r02\"\n",
       {"data.bin", "data.r01", "data.r02"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir inner;
    write_all(c.set);
    run_result r = run_in_process({"data.b01", "-sh"});
    EXPECT_EQ(banner_shell + "[QX]:107 \"data.b01\"\n" + c.output +
                  "[QX]:109 \"data.bin\" 100\n[QX]:0 0\n\n",
              r.output);
    EXPECT_EQ(c.left, list_files());
    EXPECT_EQ(ref.source, read_file("data.bin"));
  }
}

// Without recovery parts, the twin's parts under the parts' own names and
// the set's under capitals: the chain of CRCs of the file so far chooses
// the set's, for one part and for two in a row, and the twin's stay.
TEST_F(CombineWitnesses, TheChainChoosesBetweenATwinsPartsAndTheSets) {
  QX_SKIP_ON_WINDOWS("two files whose names differ only by case");
  for (const std::vector<int>& edited :
       {std::vector<int>{2}, std::vector<int>{2, 3}}) {
    SCOPED_TRACE(edited.size());
    scratch_dir inner;
    const reference_set twin =
        edited.size() == 1 ? twin_within({2}) : twin_within({2, 3});
    files set = set_with(0, {});
    names left{"data.bin"};
    for (int k : edited) {
      const auto n = static_cast<unsigned>(k);
      set["DATA.B0" + std::to_string(k)] = set[part(n)];
      set[part(n)] = twin.new_style(k);
      left.push_back(part(n));
    }
    write_all(set);
    run_result r = run_binary({"data.b01", "-q"});
    EXPECT_EQ(0, r.exit_code) << r.output;
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, list_files());
    EXPECT_EQ(ref.source, read_file("data.bin"));
    for (int k : edited)
      EXPECT_EQ(twin.new_style(k), read_file(part(static_cast<unsigned>(k))));
  }
}

// Where only a twin's parts 2 to 4 are there, and its last part beside the
// set's under another spelling, the one recovery part of the set cut
// short: the parts, sound by their own CRCs, make the twin's file along
// their chain whatever the recovery part says, and the set's last part,
// which holds the same data, goes with them.
TEST_F(CombineWitnesses, AChainOfSoundPartsNeedsNoRecoveryPart) {
  QX_SKIP_ON_WINDOWS("two files whose names differ only by case");
  const reference_set twin = twin_within({2});
  files set = set_with(2, {recovery(2)});
  for (unsigned k = 2; k <= 4; ++k)
    set[part(k)] = twin.new_style(static_cast<int>(k));
  set["DATA.B05"] = twin.new_style(5);
  set[recovery(1)].resize(set[recovery(1)].size() - 30);
  write_all(set);
  run_result r = run_binary({"data.b01", "-sh"});
  EXPECT_EQ(0, r.exit_code) << r.output;
  EXPECT_EQ((names{"data.bin"}), list_files());
  EXPECT_EQ(twin.source, read_file("data.bin"));
}

// Two recovery parts of a twin, both cut short, outvote the set's one
// recovery part: the set they name cannot be rebuilt, and the run, which
// then only checked the parts, rebuilds the set from the recovery part
// that names the set's own CRC; copies of a twin's part under two names
// are one voice.
TEST_F(CombineWitnesses, RecoveryPartsThatCanMakeNothingDoNotStopARebuild) {
  for (bool copies : {false, true}) {
    SCOPED_TRACE(copies);
    scratch_dir inner;
    files set{{part(1), wide.new_style(1)},
              {part(3), wide.new_style(3)},
              {recovery(1), reference_recovery_part(wide, 1, 1)}};
    for (unsigned j = 2; j <= 3; ++j) {
      std::string cut = reference_recovery_part(wide_twin, copies ? 2 : j, 3);
      cut.resize(cut.size() - 1000);  // within its data
      set[recovery(j)] = cut;
    }
    write_all(set);
    run_result r = run_binary({"data.b01", "-sh"});
    EXPECT_EQ(0, r.exit_code) << r.output;
    ASSERT_TRUE(file_exists("data.bin"));
    EXPECT_EQ(wide.source, read_file("data.bin"));
    EXPECT_FALSE(file_exists(part(1)));
  }
}

// Two spellings of a part's name, the lower-case one holding no part of
// the set: bytes that read as an old-style header naming no set in part
// 1's place, or a damaged part 2 beside a twin's recovery part cut short
// that outvotes the set: the sound spelling in capitals makes the file.
TEST_F(CombineWitnesses, ASoundSpellingServesBesideBytesOfNoSet) {
  QX_SKIP_ON_WINDOWS("two files whose names differ only by case");
  const reference_set twin{edited_at(wide.source, 2000 + 1500), 2000,
                           "data.bin", "20000310120000"};
  std::string damaged = wide.new_style(2);
  damaged[damaged.size() - 100] ^= 0x01;
  std::string cut_twin = reference_recovery_part(twin, 1, 1);
  cut_twin.resize(cut_twin.size() - 1000);
  struct {
    const char* what;
    files set;
  } cases[] = {
      {"an old-style header of no set in part 1's place",
       {{part(1), std::string("ie:Fuuuuuuuuu\xfe\r\0\x01\xe1|", 19)},
        {"DATA.B01", wide.new_style(1)},
        {"DATA.B02", wide.new_style(2)},
        {"DATA.B03", wide.new_style(3)}}},
      {"a damaged part 2 and a twin's recovery part cut short",
       {{"DATA.B01", wide.new_style(1)},
        {part(2), damaged},
        {"DATA.B02", wide.new_style(2)},
        {part(3), wide.new_style(3)},
        {recovery(1), cut_twin}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir inner;
    write_all(c.set);
    run_result r = run_binary({"data.b01", "-sh"});
    EXPECT_EQ(0, r.exit_code) << r.output;
    ASSERT_TRUE(file_exists("data.bin"));
    EXPECT_EQ(wide.source, read_file("data.bin"));
  }
}

}  // namespace
}  // namespace qx::testing
