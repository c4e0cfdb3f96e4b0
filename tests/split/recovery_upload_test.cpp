// End to end: recovery parts wrapped in AUTOBIN headers, in upload files
// and behind send commands, as the data parts are.
#include <gtest/gtest.h>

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

// Splits a 12000-byte demo.txt into three parts of 5000 bytes plus recovery parts and compares the
// wrapped output byte for byte with blocks built here. The fixture lays out the source, and its
// two helpers put the header text in front of the reference payload of a data part or a recovery
// part. Every run gets march_2000 as its time, which the DOS time of the expected blocks repeats,
// while the source's own time goes into the payloads. Tests that run more than once open an inner
// scratch directory and call SetUp again, so that no run sees the output of the one before.
constexpr std::int64_t demo_mtime = 899566212;  // 1998-07-04 15:30:12 UTC
constexpr std::int64_t march_2000 = 952689600;  // 2000-03-10 12:00:00 UTC
// march_2000 packed as a DOS time: the upper half 0x286A is year 20 after 1980, month 3, day 10
// (20 * 512 + 3 * 32 + 10), the lower half 0x6000 is 12 hours (12 * 2048). The two constants have
// to change together.
constexpr std::uint32_t march_2000_dos = 0x286A6000;

const std::string signature = "<QX2.00g/20000310 by VORNIK>";

class RecoveryUpload : public ::testing::Test {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;
  const std::string source_ = patterned(12000, 31);
  // Built from source_, so it has to stay declared behind it: members are initialised in the order
  // of their declaration.
  reference_set demo_{source_, 5000, "demo.txt", "19980704153012"};

  void SetUp() override {
    write_file("demo.txt", source_);
    set_mtime("demo.txt", demo_mtime);
  }

  // k runs from 1 to 9 at most, since the text puts a fixed 0 in front of it to make two hex
  // digits. The block is named demo.b0k inside even where the file on disk is demo.u0k.
  std::string wrapped_part(int k, const std::string& sep = "\r") const {
    return reference_bin_block(
        sep + sep + "Part 0" + std::to_string(k) +
            "h of 03h of \"demo.txt\" (splitsize "
            "5000):" +
            sep + sep + signature + sep,
        demo_.new_style(k), march_2000_dos,
        set_file_name("demo", 'b', static_cast<unsigned>(k)));
  }

  // Recovery part j + 1 of count, wrapped as the mailbox gets it.
  std::string wrapped_recovery(unsigned j, unsigned count,
                               const std::string& in_front = "",
                               const std::string& sep = "\r") const {
    // in_front stands ahead of the two line ends, where a send command goes. j counts from 0: j =
    // 1 of 2 gives the text "02h of 02h", the payload of recovery part 2 and the inner name
    // demo.r02, though the file on disk is demo.v02.
    return reference_bin_block(
        in_front + sep + sep + "Recovery part 0" + std::to_string(j + 1) +
            "h of 0" + std::to_string(count) +
            "h of \"demo.txt\" (splitsize 5000):" + sep + sep + signature + sep,
        reference_recovery_part(demo_, j + 1, count), march_2000_dos,
        set_file_name("demo", 'r', j + 1));
  }
};

TEST_F(RecoveryUpload, BinHeadersOnEveryRecoveryPart) {
  // Both options must give the same five files; u and v are the endings of wrapped data and
  // recovery parts.
  for (const char* option : {"-b", "-u2"}) {
    SCOPED_TRACE(option);
    scratch_dir inner;
    SetUp();
    run_result r = run_in_process({"demo.txt", "-5000", option, "-p", "2"},
                                  false, march_2000);
    EXPECT_EQ(0, r.exit_code);
    EXPECT_EQ((names{"demo.txt", "demo.u01", "demo.u02", "demo.u03", "demo.v01",
                     "demo.v02"}),
              list_files());
    for (int k = 1; k <= 3; ++k)
      EXPECT_EQ(wrapped_part(k), read_file(set_file_name(
                                     "demo", 'u', static_cast<unsigned>(k))));
    EXPECT_EQ(wrapped_recovery(0, 2), read_file("demo.v01"));
    EXPECT_EQ(wrapped_recovery(1, 2), read_file("demo.v02"));
  }
}

TEST_F(RecoveryUpload, SeparateUploadFilesUnderAGivenNameWithLfLines) {
  run_result r = run_in_process(
      {"demo.txt", "-5000", "-u2", "box", "-ll", "-p", "1", "-q"}, false,
      march_2000);
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ((names{"box.u01", "box.u02", "box.u03", "box.v01", "demo.txt"}),
            list_files());
  // Only the file names follow "box": the header text still names demo.txt and the block demo.r01.
  // The LF goes into the header text alone, the payload is the same as with CR.
  EXPECT_EQ(wrapped_recovery(0, 1, "", "\n"), read_file("box.v01"));
}

TEST_F(RecoveryUpload, OneUploadFileHoldsTheRecoveryPartsBehindTheParts) {
  // The filling expected from -+: 80 + 80 + 16 = 176 bytes, line ends included.
  const std::string pad = std::string(79, ' ') + "\r" + std::string(79, ' ') +
                          "\r" + std::string(15, ' ') + "\r";
  for (bool padded : {false, true}) {
    SCOPED_TRACE(padded);
    scratch_dir inner;
    SetUp();
    std::vector<std::string> args{"demo.txt", "-5000", "-u", "-p", "2"};
    if (padded) args.push_back("-+");
    run_result r = run_in_process(args, false, march_2000);
    EXPECT_EQ(0, r.exit_code);
    // One text for both rounds: -+ changes the upload file but not the console.
    EXPECT_EQ(banner_de +
                  "Zerteile \"demo.txt\" in 03 (dez 3) Teile zu 5000 Bytes\n\n"
                  "\n2 Wiederherstellungsteil(e) zu 5000 Bytes erzeugt."
                  "\nUpload-Datei \"demo.upl\" erzeugt.\n"
                  "\n\nFertig.\n\nWichtiger Hinweis:\n\nDie erzeugte(n) "
                  "Datei(en) rein binaer einspielen (also ohne AUTOBIN/BOXBIN),"
                  "\nda die #BIN#-Header bereits enthalten sind!\n\n",
              r.output);
    EXPECT_EQ((names{"demo.txt", "demo.upl"}), list_files());
    // The filling follows each block, the last one too, so the padded file is 5 * 176 = 880 bytes
    // longer.
    const std::string between = padded ? pad : "";
    std::string expected;
    for (int k = 1; k <= 3; ++k) expected += wrapped_part(k) + between;
    for (unsigned j = 0; j < 2; ++j)
      expected += wrapped_recovery(j, 2) + between;
    EXPECT_EQ(expected, read_file("demo.upl"));
  }
}

TEST_F(RecoveryUpload, RecoveryPartAloneInTheUploadFile) {
  // -pr 3 picks the third of three recovery parts and leaves out the data parts as well. The
  // header still counts it as 03h of 03h.
  ASSERT_EQ(0, run_in_process({"demo.txt", "-5000", "-u", "out.txt", "-p", "3",
                               "-pr", "3", "-q"},
                              false, march_2000)
                   .exit_code);
  EXPECT_EQ((names{"demo.txt", "out.txt"}), list_files());
  EXPECT_EQ(wrapped_recovery(2, 3), read_file("out.txt"));
}

TEST_F(RecoveryUpload, SendCommandsNameTheRecoveryParts) {
  ASSERT_EQ(0, run_in_process(
                   {"demo.txt", "-5000", "-s", "s ibm @dl #0", "-p", "2", "-q"},
                   false, march_2000)
                   .exit_code);
  EXPECT_EQ((names{"demo.txt", "demo.u01", "demo.u02", "demo.u03", "demo.v01",
                   "demo.v02"}),
            list_files());
  // The data parts keep the designations of their own.
  EXPECT_EQ(0u, read_file("demo.u01").find("s ibm @dl #0 demo.b01/03\r"));
  // The command gets the inner name and the numbers appended, "demo.r01/02" for the first of two,
  // and not the name demo.v01 of the file that holds it.
  for (unsigned j = 0; j < 2; ++j)
    EXPECT_EQ(
        wrapped_recovery(
            j, 2, "s ibm @dl #0 demo.r0" + std::to_string(j + 1) + "/02\r"),
        read_file(set_file_name("demo", 'v', j + 1)));

  scratch_dir inner;
  SetUp();
  // A template sets the designation by its own fields: %p and %q give plain numbers (1/1), %P and
  // %Q two digits (01 of 01). Its line ends become CR, and the last one adds none to the two that
  // open the header text, unlike the line end behind a command given with -s.
  write_file("cmd.txt", "sp %o\ntitle %n (%p/%q)\nend %P of %Q\n");
  ASSERT_EQ(0, run_in_process({"demo.txt", "-5000", "-sf", "cmd.txt", "-u",
                               "-p", "1", "-pr", "1", "-q"},
                              false, march_2000)
                   .exit_code);
  EXPECT_EQ(
      wrapped_recovery(0, 1, "sp demo.txt\rtitle demo.r01 (1/1)\rend 01 of 01"),
      read_file("demo.upl"));
}

}  // namespace
}  // namespace qx::testing
