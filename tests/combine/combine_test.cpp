// End to end: rebuilding files from part sets in both styles, where the
// rebuilt file lands, and what missing, damaged or foreign parts leave.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/console_text.h"
#include "support/fixed_timezone.h"
#include "support/patterned.h"
#include "support/posix_on_windows.h"
#include "support/reference_parts.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

using namespace std::string_literals;
using names = std::vector<std::string>;

// The header time "20000310120000" read as UTC. It matches a restored file time only while the
// fixture holds the zone at UTC0.
constexpr std::int64_t march_2000 = 952689600;  // 2000-03-10 12:00:00 UTC

// The tests compare the whole output, banner included, so a change to the program's German wording
// must be made in these texts as well.
const std::string recombining = "Setze \"%s\" wieder zusammen.\n";
const std::string done_de =
    "\n\n\"%s\" (%s Bytes) erfolgreich zusammengesetzt!\n\nFertig.\n";
const std::string failed_head =
    "\n\n\"%s\" konnte nicht erstellt werden.\n\nDie folgenden Teile fehlen, "
    "oder haben eine falsche CRC (*):\n";
const std::string failed_tail =
    "\nDie Teile mit falschen CRCs wurden geloescht.\n\nBitte die "
    "aufgefuehrten Teile neu besorgen und erneut versuchen!\n\n";

// Fills the "%s" of a message text in order.
std::string fill(std::string text, const std::vector<std::string>& args) {
  // Each argument goes into the first "%s" still open, so done_de with data.bin and 100000 reads
  // "data.bin" (100000 Bytes). With more arguments than places, find returns npos and replace
  // throws std::out_of_range. An argument that itself held "%s" would be overwritten by the next
  // one.
  for (const auto& a : args) text.replace(text.find("%s"), 2, a);
  return text;
}

// GoogleTest builds a new fixture for each test, so no test sees the files of another. The tests
// name files relative to the scratch directory, and the fixed zone keeps expected file times the
// same on every machine.
class Combine : public ::testing::Test {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;

  // A five-part set of data.bin (100000 bytes, 20000 a part) on disk.
  reference_set five_parts(bool old_style = false) {
    // 100000 bytes at 20000 a part give five parts. The set holds its time in two forms: as text,
    // and as a DOS date and time, where 0x286A is year 1980+20, month 3, day 10 and 0x6000 is
    // 12:00:00.
    reference_set ref{patterned(100000, 7), 20000, "data.bin", "20000310120000",
                      0x286A6000};
    // A test may call this again to bring the set back after a run has removed its parts.
    for (int k = 1; k <= 5; ++k)
      write_file(part_name(k), old_style ? ref.old_style(k) : ref.new_style(k));
    return ref;
  }

  // The number stands in the name as two hex digits, so part 20 of a set ends in b14 and not in
  // b20.
  static std::string part_name(int k, const char* base = "data") {
    return set_file_name(base, 'b', static_cast<unsigned>(k));
  }
};

// A successful run uses its parts up: data.bin alone is left, and it carries the header's time
// instead of the time of the run.
TEST_F(Combine, RebuildsNewStyleSetWithItsTime) {
  reference_set ref = five_parts();
  run_result r = run_in_process({"data.b01"});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(banner_de + fill(recombining, {"data.b01"}) +
                fill(done_de, {"data.bin", "100000"}),
            r.output);
  EXPECT_EQ((names{"data.bin"}), list_files());
  EXPECT_EQ(ref.source, read_file("data.bin"));
  EXPECT_EQ(march_2000, get_mtime("data.bin"));
}

TEST_F(Combine, RebuildsOldStyleSetWithTheLastPartsTime) {
  reference_set ref = five_parts(true);
  // Only part 5 gets this time; parts 1 to 4 on disk still say 2000. 0x24E4 is year 1980+18, month
  // 7, day 4, and 0x7BC6 is 15 hours, 30 minutes and 6 steps of two seconds.
  ref.dos_time = 0x24E47BC6;  // 1998-07-04 15:30:12
  write_file("data.b05", ref.old_style(5));
  // The second argument asks for the English texts. The name is given in capitals, yet the message
  // shows it as data.b01.
  run_result r = run_in_process({"DATA.B01"}, true);
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(
      banner_en +
          "Recombining \"data.b01\"\n"
          "\n\n\"data.bin\" (100000 Bytes) successfully recombined!\n\nDone.\n",
      r.output);
  EXPECT_EQ((names{"data.bin"}), list_files());
  EXPECT_EQ(ref.source, read_file("data.bin"));
  // This is 1998-07-04 15:30:12 UTC. Taking the time from any of parts 1 to 4 would give
  // march_2000 instead.
  EXPECT_EQ(899566212, get_mtime("data.bin"));
}

// The style is told for each part and not once for the set: parts 1, 4 and 5 are new style, 2 and
// 3 old. The CRC over the whole file must therefore take in the data of both kinds.
TEST_F(Combine, MixedSetPassesItsWholeFileCheck) {
  reference_set ref = five_parts();
  write_file("data.b02", ref.old_style(2));
  write_file("data.b03", ref.old_style(3));
  EXPECT_EQ(0, run_in_process({"data.b01", "-q"}).exit_code);
  EXPECT_EQ(ref.source, read_file("data.bin"));
}

// The program makes these parts itself, where the other tests take them from the reference set.
// This shows that splitting and combining agree with each other, while agreement with the format
// rests on the reference tests.
TEST_F(Combine, RoundTripsOverSizesParametersAndStyles) {
  struct {
    std::size_t length;
    std::vector<std::string> options;
  } cases[] = {
      {10000, {"-2"}},       {9999, {"-2"}},     {20001, {}},
      {100000, {"-7"}},      {100000, {"-o"}},   {100000, {"-7", "-o"}},
      {250000, {"-100000"}}, {1 << 20, {"-20"}}, {5099999, {"-o"}},
      {300000, {"-5001"}},
  };
  for (const auto& c : cases) {
    scratch_dir inner;
    const std::string source =
        patterned(c.length, static_cast<std::uint32_t>(c.length));
    write_file("round.trp", source);
    // The time is 12:00:36. Its seconds are even because a DOS time counts in steps of two, and an
    // odd value could not come back exactly from such a stamp.
    set_mtime("round.trp", march_2000 + 36);
    std::vector<std::string> split{"round.trp", "-q"};
    split.insert(split.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(0, run_in_process(split).exit_code) << c.length;
    // With the source out of the way, the run has to create round.trp itself. The source stays
    // under its new name, so the listing below holds two files.
    std::rename("round.trp", "original");
    run_result r = run_in_process({"round.b01", "-q"});
    ASSERT_EQ(0, r.exit_code) << c.length << " " << r.output;
    EXPECT_EQ((names{"original", "round.trp"}), list_files()) << c.length;
    EXPECT_EQ(source, read_file("round.trp")) << c.length;
    EXPECT_EQ(march_2000 + 36, get_mtime("round.trp")) << c.length;
  }
}

// An entry is a blank, two hex digits and a mark: a blank for a missing part, "*" for one with a
// wrong CRC. Part 3 gone and part 4 damaged therefore read " 03 " and " 04*".
TEST_F(Combine, MissingAndDamagedPartsAreListed) {
  reference_set ref = five_parts();
  std::remove("data.b03");
  std::string bad = ref.new_style(4);
  // Byte 200 lies behind the header, so the part is still known as part 4 of the set and only its
  // data fails the check.
  bad[200] ^= 1;
  write_file("data.b04", bad);
  run_result r = run_in_process({"data.b01"});
  EXPECT_EQ(12, r.exit_code);
  EXPECT_EQ(banner_de + fill(recombining, {"data.b01"}) +
                fill(failed_head, {"data.bin"}) + "\n 03  04*\n" + failed_tail,
            r.output);
  // The damaged part 4 is removed while the sound parts stay, so a later try needs new copies of
  // parts 3 and 4 only.
  EXPECT_EQ((names{"data.b01", "data.b02", "data.b05"}), list_files());
}

TEST_F(Combine, ListBreaksLinesAfterSixteenEntries) {
  // 200000 bytes at 10000 a part make 20 parts. Only 1, 2 and 20 are written, so 3 to 19 are
  // missing: 17 entries, one more than a line holds.
  reference_set ref{patterned(200000, 7), 10000, "big.dat", "20000310120000"};
  write_file("big.b01", ref.new_style(1));
  write_file("big.b14", ref.new_style(20));  // parts 2..19 missing
  write_file("big.b02", ref.new_style(2));
  run_result r = run_in_process({"big.b01", "-sh"});
  EXPECT_EQ(12, r.exit_code);
  // In shell mode "[QX]:12" opens each line of the list. It comes before the first entry and again
  // before the seventeenth.
  std::string list = "[QX]:12 \n";
  // Parts 3 to 18 are the sixteen entries of the first line, printed in hex as 03 to 12. Part 19
  // then stands alone on the second line as 13.
  for (int j = 3; j <= 18; ++j) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "[QX]:111  %02x \n", j);
    list += entry;
  }
  list += "[QX]:12 \n[QX]:111  13 \n";
  // The last line of shell output repeats the exit code behind "[QX]:0", here 12.
  EXPECT_EQ(banner_shell + "[QX]:107 \"big.b01\"\n[QX]:110 \"big.dat\"\n" +
                list + "[QX]:112 \n[QX]:0 12\n\n",
            r.output);
}

// A first part that cannot name the set ends the run where no later part
// names it either.
TEST_F(Combine, FirstPartFaults) {
  reference_set ref = five_parts();
  std::string header_crc_wrong = ref.new_style(1);
  header_crc_wrong[6] = '7';  // part number line 01 -> 71
  std::string magic_wrong = ref.new_style(1);
  magic_wrong[2] = 'Y';
  struct {
    std::string first;  // bytes of data.b01, empty: no such file
    std::string message;
    int exit_code;
    // False for the missing file and for the damaged header, which the run removes. A file that is
    // no QX part stays, and so does one whose header is intact but holds values no set can have: a
    // count of 0, a count of 0x100, which needs three hex digits where a part name has two, or a
    // part size of 0.
    bool first_kept;
  } cases[] = {
      {"", "\nKann \"data.B01\" nicht finden.\n", 1, false},
      {"plain text",
       "\n'data.b01' ist keine QX-Datei. Verarbeitung abgebrochen!\n", 13,
       true},
      {"i", "\n'data.b01' ist keine QX-Datei. Verarbeitung abgebrochen!\n", 13,
       true},
      {ref.old_style(2),
       "\n'data.b01' ist keine QX-Datei. Verarbeitung abgebrochen!\n", 13,
       true},
      {magic_wrong,
       "\n'data.b01' ist keine QX-Datei. Verarbeitung abgebrochen!\n", 13,
       true},
      {header_crc_wrong,
       "\n'data.b01' hat einen defekten Header. Verarbeitung abgebrochen!\n",
       13, false},
      {reference_new_part(
           reference_header_text(1, 0, 20000, 100000, "data.bin", ""), "x", 0),
       "\n'data.b01' hat einen defekten Header. Verarbeitung abgebrochen!\n",
       13, true},
      {reference_new_part(
           reference_header_text(1, 0x100, 20000, 100000, "data.bin", ""), "x",
           0),
       "\n'data.b01' hat einen defekten Header. Verarbeitung abgebrochen!\n",
       13, true},
      {reference_new_part(
           reference_header_text(1, 5, 0, 100000, "data.bin", ""), "x", 0),
       "\n'data.b01' hat einen defekten Header. Verarbeitung abgebrochen!\n",
       13, true},
  };
  // Parts 3 to 5 are there, part 2 is not: no later part names the set.
  std::remove("data.b02");
  // Each case sets up data.b01 anew, but parts 3 to 5 are shared by all of them. The check that
  // they are still there thus also guards the cases that follow.
  for (const auto& c : cases) {
    if (c.first.empty())
      std::remove("data.b01");
    else
      write_file("data.b01", c.first);
    run_result r = run_in_process({"data.b01"});
    EXPECT_EQ(c.exit_code, r.exit_code) << c.message;
    EXPECT_EQ(banner_de + c.message, r.output);
    EXPECT_EQ(c.first_kept, file_exists("data.b01")) << c.message;
    for (int k = 3; k <= 5; ++k) EXPECT_TRUE(file_exists(part_name(k)));
    EXPECT_FALSE(file_exists("data.bin"));
    EXPECT_FALSE(file_exists("data.$in"));
  }
}

// Where part 2 names the set, a first part that names none, or another, is
// the stranger: it stays, named, and is listed as missing; a damaged header
// over sound data gives its data.
TEST_F(Combine, LaterPartsNameTheSetWhenPartOneCannot) {
  const reference_set ref{patterned(100000, 7), 20000, "data.bin",
                          "20000310120000", 0x286A6000};
  std::string header_crc_wrong = ref.new_style(1);
  header_crc_wrong[6] = '7';
  std::string both_damaged = header_crc_wrong;
  // This flips a bit in the data as well, so the part can no longer be accepted on the strength of
  // its data CRC.
  both_damaged[300] ^= 4;
  // The same file cut at 25000 makes four parts. Its first header is sound in itself but disagrees
  // with parts 2 to 5 on the part size and the count.
  const reference_set later_cut{ref.source, 25000, "data.bin", "20000310120000",
                                0x286A6000};
  const std::string kept =
      "\n\"data.b01\" gehoert zu einer anderen Datei: behalten.\n";
  struct {
    const char* what;
    std::string first;
    std::string output;  // behind "Setze ... zusammen."
    // True for a stranger only. A part 1 with a damaged header goes either way: used up when its
    // data is sound, removed as damaged when it is not.
    bool first_stays;
  } cases[] = {
      {"header damaged, data sound", header_crc_wrong,
       fill(done_de, {"data.bin", "100000"}), false},
      {"header and data damaged", both_damaged,
       fill(failed_head, {"data.bin"}) + "\n 01*" + failed_tail, false},
      {"count 0",
       reference_new_part(
           reference_header_text(1, 0, 20000, 100000, "data.bin", ""), "x", 0),
       kept + fill(failed_head, {"data.bin"}) + "\n 01 " + failed_tail, true},
      {"part 1 of a later cut into four", later_cut.new_style(1),
       kept + fill(failed_head, {"data.bin"}) + "\n 01 " + failed_tail, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir inner;
    for (int k = 2; k <= 5; ++k) write_file(part_name(k), ref.new_style(k));
    write_file("data.b01", c.first);
    run_result r = run_in_process({"data.b01"});
    EXPECT_EQ(banner_de + fill(recombining, {"data.b01"}) + c.output, r.output);
    EXPECT_EQ(c.first_stays, file_exists("data.b01"));
    if (c.first_stays) {
      EXPECT_EQ(c.first, read_file("data.b01"));
    }
    if (r.exit_code == 0) {
      EXPECT_EQ((names{"data.bin"}), list_files());
      EXPECT_EQ(ref.source, read_file("data.bin"));
    } else {
      EXPECT_EQ(12, r.exit_code);
      // A failed run must leave the sound parts byte for byte as they were, so that part 1 is all
      // that has to be fetched again.
      for (int k = 2; k <= 5; ++k)
        EXPECT_EQ(ref.new_style(k), read_file(part_name(k))) << k;
    }
  }
}

// A blank mark stands for a part that is not there or not of this set, a star for one of the set
// with a wrong CRC. Except for part 4 under part 3's name, the file is gone after the run in both
// cases.
TEST_F(Combine, LaterPartFaults) {
  reference_set ref = five_parts();
  std::string header_crc_wrong = ref.new_style(3);
  header_crc_wrong[12] = '1';
  std::string header_crc_damaged_data = header_crc_wrong;
  header_crc_damaged_data[200] ^= 1;
  std::string part_crc_wrong = ref.new_style(3);
  // The change sits at the end of the file, behind the data, so the data is intact and only the
  // stored CRC is wrong.
  part_crc_wrong[part_crc_wrong.size() - 2] ^= 1;
  std::string old_count_wrong = ref.old_style(3);
  // The old-style header keeps the count as a binary byte. A count of 4 disagrees with the 5 of
  // the first part, so the part is listed as missing and not as damaged.
  old_count_wrong[2] = 4;
  struct {
    std::string third;
    const char* entry;
    bool stays = false;
  } cases[] = {
      {"no part at all", " 03 "},
      {old_count_wrong, " 03 "},
      // Part 4 under part 3's name is part 4 of the set, not a stranger.
      {ref.new_style(4), " 03 ", true},
      {reference_new_part(reference_header_text(3, 5, 20000, 100000,
                                                "other.bin", "20000310120000"),
                          ref.data(3), 0),
       " 03 "},
      {header_crc_damaged_data, " 03*"},
      {part_crc_wrong, " 03*"},
      {ref.new_style(3).substr(0, 5000), " 03*"},
  };
  for (const auto& c : cases) {
    write_file("data.b03", c.third);
    run_result r = run_in_process({"data.b01"});
    EXPECT_EQ(12, r.exit_code) << c.entry;
    EXPECT_EQ(banner_de + fill(recombining, {"data.b01"}) +
                  fill(failed_head, {"data.bin"}) + "\n" + c.entry +
                  failed_tail,
              r.output);
    names left{"data.b01", "data.b02", "data.b04", "data.b05"};
    // The listing is compared in name order, so data.b03 has to go in third, between data.b02 and
    // data.b04.
    if (c.stays) left.insert(left.begin() + 2, "data.b03");
    EXPECT_EQ(left, list_files());
    // The sound parts are written once, before the loop, so a run that changed part 1 would spoil
    // every later case.
    EXPECT_EQ(ref.new_style(1), read_file("data.b01"));
    std::remove("data.b03");
  }

  // A damaged header over sound data: the data stands where a header of
  // the set's values ends, and its own CRCs show it sound.
  write_file("data.b03", header_crc_wrong);
  // The header is broken in the same way as in one of the " 03*" cases above. The single data bit
  // flipped there is what separates exit code 12 from 0.
  run_result r = run_in_process({"data.b01"});
  EXPECT_EQ(0, r.exit_code) << r.output;
  EXPECT_EQ(banner_de + fill(recombining, {"data.b01"}) +
                fill(done_de, {"data.bin", "100000"}),
            r.output);
  EXPECT_EQ((names{"data.bin"}), list_files());
  EXPECT_EQ(ref.source, read_file("data.bin"));
}

// A later header is read over the values of the first part's: what it
// leaves out, or holds no digits for, is the first part's value. Such a
// part is of the set when the rest agrees, and a stranger when the number
// it keeps is not its own.
TEST_F(Combine, ALaterHeaderKeepsTheFirstPartsValuesForWhatItLeavesOut) {
  // The lines that follow the sizes in a full header: file name, time and version. The cases
  // without it break off earlier.
  const std::string tail = "data.bin\n20000310120000\n.QX V2.00g (20000310)\n";
  struct {
    const char* what;
    std::string header;
    // The run succeeds while the values taken over still describe part 3. In the last two cases
    // the number itself falls back to the first part's 1, which does not fit the name data.b03.
    int exit_code;
  } cases[] = {
      {"the count line last", ">QX<\n03\n05\n", 0},
      {"the length line last", ">QX<\n03\n05\n20000\n100000", 0},
      {"no digits in the sizes", ">QX<\n03\n05\nx\n-\n" + tail, 0},
      {"no digits in the number", ">QX<\nzz\n05\n20000\n100000\n" + tail, 12},
      {"the number line last", ">QX<\n", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const reference_set ref = five_parts();
    // The last argument is the CRC of the file from its start to the end of this part: 3 * 20000 =
    // 60000 bytes. With correct data and CRCs, the header text alone decides the result.
    write_file("data.b03", reference_new_part(
                               c.header, ref.data(3),
                               reference_crc32(ref.source.substr(0, 60000))));
    run_result r = run_in_process({"data.b01"});
    EXPECT_EQ(c.exit_code, r.exit_code) << r.output;
    if (c.exit_code == 0) {
      EXPECT_EQ(banner_de + fill(recombining, {"data.b01"}) +
                    fill(done_de, {"data.bin", "100000"}),
                r.output);
      EXPECT_EQ((names{"data.bin"}), list_files());
      EXPECT_EQ(ref.source, read_file("data.bin"));
      std::remove("data.bin");
    } else {
      // It names another part of the set, under part 3's name: it stays.
      EXPECT_EQ(banner_de + fill(recombining, {"data.b01"}) +
                    fill(failed_head, {"data.bin"}) + "\n 03 " + failed_tail,
                r.output);
      EXPECT_EQ(
          (names{"data.b01", "data.b02", "data.b03", "data.b04", "data.b05"}),
          list_files());
      // A failed run leaves all five parts behind, so they are cleared here to give the next case
      // an empty directory.
      for (const std::string& name : list_files()) std::remove(name.c_str());
    }
  }
}

// A damaged header only puts its part on the list, but a wrong magic line ends the run at once
// with 13. No list is printed, and even the sound parts already read are kept.
TEST_F(Combine, WrongMagicLineInALaterPartStopsAndKeepsEverything) {
  reference_set ref = five_parts();
  std::string third = ref.new_style(3);
  third[2] = 'Y';
  write_file("data.b03", third);
  run_result r = run_in_process({"data.b01"});
  EXPECT_EQ(13, r.exit_code);
  EXPECT_EQ(banner_de + fill(recombining, {"data.b01"}) +
                "\n'data.b03' ist keine QX-Datei. Verarbeitung abgebrochen!\n",
            r.output);
  for (int k = 1; k <= 5; ++k) EXPECT_TRUE(file_exists(part_name(k)));
  EXPECT_FALSE(file_exists("data.bin"));
}

// Every part passes its own check, so none can be named for fetching again. The run ends with 14
// instead of 12, prints no list and removes nothing.
TEST_F(Combine, WholeFileMismatchKeepsEveryPart) {
  reference_set ref = five_parts();
  // A last part whose own CRC holds but whose whole-file line does not.
  write_file("data.b05", reference_new_part(reference_header_text(
                                                5, 5, 20000, 100000, "data.bin",
                                                "20000310120000"),
                                            ref.data(5), 0x12345678));
  run_result r = run_in_process({"data.b01"});
  EXPECT_EQ(14, r.exit_code);
  EXPECT_EQ(
      banner_de + fill(recombining, {"data.b01"}) +
          "\nFataler Fehler! Gesamt-32Bit-CRC stimmt nicht!\nDieser Fehler "
          "wird wahrscheinlich durch QX selbst verursacht.\nBitte Meldung "
          "mit genauer Beschreibung an VORNIK. Danke!\n",
      r.output);
  EXPECT_EQ((names{"data.b01", "data.b02", "data.b03", "data.b04", "data.b05"}),
            list_files());
}

TEST_F(Combine, PartOfAnotherSetFailsTheWholeFileCheck) {
  five_parts();
  // Same name, time and sizes, other data: every part check holds.
  reference_set other{patterned(100000, 99), 20000, "data.bin",
                      "20000310120000"};
  // Seed 99 in place of 7 changes the data and nothing that ties the part to the set. Only the CRC
  // over all 100000 bytes shows the swap.
  write_file("data.b03", other.new_style(3));
  run_result r = run_in_process({"data.b01", "-q"});
  EXPECT_EQ(14, r.exit_code);
  EXPECT_EQ((names{"data.b01", "data.b02", "data.b03", "data.b04", "data.b05"}),
            list_files());
}

// What follows the last slash is the name; where that is empty or "..", the part's own base name,
// evil, is used. Names are lower-cased and cut to eight characters and three: "Bad Name!.Text"
// becomes "bad_name.tex", its blank an underscore and its ninth character dropped.
TEST_F(Combine, HostileNamesLandReducedInTheCurrentDirectory) {
#if defined(_WIN32)
  // Windows reads a name that is not UTF-8 as code page 850: 0x80 is Ç,
  // lower-cased to ç; 0xFF is a no-break space, which becomes "_".
  const char* const high_bytes = "_\xC3\xA7_._";
#else
  // Each of the four odd bytes turns into one underscore, three before the dot and one behind it.
  const char* const high_bytes = "___._";
#endif
  struct {
    const char* header_name;
    const char* target;
  } cases[] = {
      {"../x", "x"},
      {"/etc/passwd", "passwd"},
      {"a/b/c.txt", "c.txt"},
      {"..", "evil"},
      {"", "evil"},
      {"Bad Name!.Text", "bad_name.tex"},
      {"\x01\x80\xff.\x7f", high_bytes},
  };
  for (const auto& c : cases) {
    scratch_dir inner;
    std::string data = patterned(6000, 7);
    // A set of one part, with both sizes 6000, so the CRC of its data is also the CRC of the whole
    // file.
    write_file("evil.b01",
               reference_new_part(
                   reference_header_text(1, 1, 6000, 6000, c.header_name, ""),
                   data, reference_crc32(data)));
    run_result r = run_in_process({"evil.b01", "-q"});
    EXPECT_EQ(0, r.exit_code) << c.header_name;
    // The listing covers the whole directory, so it shows both that the file landed here under the
    // reduced name and that evil.b01 was removed.
    EXPECT_EQ((names{c.target}), list_files()) << c.header_name;
    EXPECT_EQ(data, read_file(c.target));
  }
}

// The value of -u may be a directory or a new file name, -nd leaves the header's time unused, and
// -t puts the result beside the parts instead of in the current directory.
TEST_F(Combine, UploadNameSameDirAndNoDate) {
  reference_set ref = five_parts();
  ::mkdir("out", 0755);
  EXPECT_EQ(0, run_in_process({"data.b01", "-q", "-u", "out/"}).exit_code);
  EXPECT_EQ(ref.source, read_file("out/data.bin"));

  // The run before has removed its parts, so the set is written again.
  five_parts();
  EXPECT_EQ(
      0,
      run_in_process({"data.b01", "-q", "-u", "renamed.dat", "-nd"}).exit_code);
  EXPECT_EQ(ref.source, read_file("renamed.dat"));
  // The file keeps the time at which it was written, which a test cannot know in advance, so the
  // check only rules out the header's time.
  EXPECT_NE(march_2000, get_mtime("renamed.dat"));

  ::mkdir("parts", 0755);
  for (int k = 1; k <= 5; ++k)
    write_file("parts/" + part_name(k), ref.new_style(k));
  EXPECT_EQ(0, run_in_process({"parts/data.b01", "-q", "-t"}).exit_code);
  EXPECT_EQ((names{"data.bin"}), list_files("parts"));
  EXPECT_EQ(ref.source, read_file("parts/data.bin"));
}

// A -u value naming a directory that is there, through a link or not,
// rebuilds the file inside it under the name its header carries.
TEST_F(Combine, UploadNameIsADirectoryThatIsThere) {
  QX_SKIP_ON_WINDOWS("symbolic links");
  reference_set ref{patterned(100000, 7), 20000, "data.bin", "20000310120000",
                    0x286A6000};
  ASSERT_EQ(0, ::mkdir("files", 0755));
  ASSERT_EQ(0, ::mkdir("parts", 0755));
  ASSERT_EQ(0, ::mkdir("parts/sub", 0755));
  // What is written through the link ends up in files, which is why the link cases below also
  // expect data.bin there.
  ASSERT_EQ(0, ::symlink("files", "link"));
  // Messages show the target as the -u value joined to the header's name, unresolved:
  // link/data.bin stays that, and parts/../files is not shortened.
  auto rebuilt = [](const std::string& part, const std::string& target) {
    return banner_de + fill(recombining, {part}) +
           fill(done_de, {target, "100000"});
  };
  struct {
    const char* work_dir;  // where the run starts
    std::vector<std::string> args;
    bool english;
    std::string output;
    const char* lands_in;  // the directory that holds data.bin after it
  } cases[] = {
      {"parts",
       {"data.b01", "-u", "../files"},
       false,
       rebuilt("data.b01", "../files/data.bin"),
       "files"},
      {"parts",
       {"data.b01", "-u", "../files/"},
       false,
       rebuilt("data.b01", "../files/data.bin"),
       "files"},
      {".",
       {"parts/data.b01", "-u", "files"},
       false,
       rebuilt("parts/data.b01", "files/data.bin"),
       "files"},
      {".",
       {"parts/data.b01", "-u", "files/"},
       false,
       rebuilt("parts/data.b01", "files/data.bin"),
       "files"},
      // A trailing "\" is written "/" on this system.
      {".",
       {"parts/data.b01", "-u", "files\\"},
       false,
       rebuilt("parts/data.b01", "files/data.bin"),
       "files"},
      {".",
       {"parts/data.b01", "-u", "link"},
       false,
       rebuilt("parts/data.b01", "link/data.bin"),
       "files"},
      {".",
       {"parts/data.b01", "-u", "link/"},
       false,
       rebuilt("parts/data.b01", "link/data.bin"),
       "files"},
      {".",
       {"parts/data.b01", "-u", "parts/../files"},
       false,
       rebuilt("parts/data.b01", "parts/../files/data.bin"),
       "files"},
      // With -t the value is looked up in the parts' directory.
      {".",
       {"parts/data.b01", "-t", "-u", "sub"},
       false,
       rebuilt("parts/data.b01", "parts/sub/data.bin"),
       "parts/sub"},
      {".",
       {"parts/data.b01", "-u", "link"},
       true,
       banner_en + "Recombining \"parts/data.b01\"\n\n\n\"link/data.bin\" "
                   "(100000 Bytes) successfully recombined!\n\nDone.\n",
       "files"},
      {".",
       {"parts/data.b01", "-sh", "-u", "files"},
       false,
       banner_shell +
           "[QX]:107 \"parts/data.b01\"\n[QX]:109 \"files/data.bin\" "
           "100000\n[QX]:0 0\n\n",
       "files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.work_dir) + ": " + c.args.back());
    for (int k = 1; k <= 5; ++k)
      write_file("parts/" + part_name(k), ref.new_style(k));
    // Values such as ../files depend on where the run starts, so the directory is changed for the
    // run alone.
    ASSERT_EQ(0, ::chdir(c.work_dir));
    run_result r = run_in_process(c.args, c.english);
    // The checks below use paths relative to the scratch directory, so the way back must come
    // before them.
    ASSERT_EQ(0, ::chdir(dir_.path().c_str()));
    EXPECT_EQ(0, r.exit_code);
    EXPECT_EQ(c.output, r.output);
    EXPECT_EQ((names{"files", "link", "parts"}), list_files());
    EXPECT_EQ((names{"sub"}), list_files("parts"));
    EXPECT_EQ((names{"data.bin"}), list_files(c.lands_in));
    const std::string target = std::string(c.lands_in) + "/data.bin";
    // The listing check above has already failed if the file is not there; going on would only add
    // a second failure for the same cause.
    if (!file_exists(target)) continue;
    EXPECT_EQ(ref.source, read_file(target));
    // Several cases land in the same directory. A file left over would let a later case pass
    // without having written anything.
    std::remove(target.c_str());
  }
}

// A file already standing under the target's name does not stop the run, and no option is needed
// to replace it.
TEST_F(Combine, ExistingTargetIsReplaced) {
  reference_set ref = five_parts();
  write_file("data.bin", "old contents");
  EXPECT_EQ(0, run_in_process({"data.b01", "-q"}).exit_code);
  EXPECT_EQ(ref.source, read_file("data.bin"));
}

TEST_F(Combine, FindsPartsInEitherCase) {
  QX_SKIP_UNDER_WINE(
      "a rename that changes only the case of a name, which wine reports "
      "done and leaves the stored name as it was");
  reference_set ref = five_parts();
  for (int k = 1; k <= 5; ++k) {
    char upper[32];
    std::snprintf(upper, sizeof upper, "DATA.B%02X", k);
    std::rename(part_name(k).c_str(), upper);
  }
  // Given and stored in capitals, the name is still printed in lower case. For the mixed spelling
  // further down, which matches neither form, the message shows the name as it stands on disk.
  run_result r = run_in_process({"DATA.B01"});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(banner_de + fill(recombining, {"data.b01"}) +
                fill(done_de, {"data.bin", "100000"}),
            r.output);
  EXPECT_EQ((names{"data.bin"}), list_files());

  five_parts();
  for (int k = 1; k <= 5; ++k) {
    char mixed[32];
    std::snprintf(mixed, sizeof mixed, "Data.B%02X", k);
    std::rename(part_name(k).c_str(), mixed);
  }
  r = run_in_process({"data.b01"});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(banner_de + fill(recombining, {"Data.B01"}) +
                fill(done_de, {"data.bin", "100000"}),
            r.output);
}

// With -dp a part with a wrong CRC stays on disk, where a run without it removes the part. Parts
// are still used up when the rebuild succeeds, as the second run shows.
TEST_F(Combine, KeepModeKeepsDamagedPartsAndMovesCompanions) {
  reference_set ref = five_parts();
  std::string bad = ref.new_style(2);
  bad[100] ^= 4;
  write_file("data.b02", bad);
  run_result r = run_in_process({"data.b01", "-dp"});
  EXPECT_EQ(12, r.exit_code);
  EXPECT_EQ(banner_de + fill(recombining, {"data.b01"}) +
                fill(failed_head, {"data.bin"}) + "\n 02*" + failed_tail,
            r.output);
  EXPECT_EQ(bad, read_file("data.b02"));

  write_file("data.b02", ref.new_style(2));
  // A companion is named like its part with a dot in front. The one of the first part moves along
  // to the rebuilt file as .data.bin; the one of part 3 is removed with its part.
  write_file(".data.b01", "companion of the first part");
  write_file(".data.b03", "companion of part 3");
  EXPECT_EQ(0, run_in_process({"data.b01", "-dp", "-q"}).exit_code);
  EXPECT_EQ((names{".data.bin", "data.bin"}), list_files());
  EXPECT_EQ("companion of the first part", read_file(".data.bin"));
}

}  // namespace
}  // namespace qx::testing
