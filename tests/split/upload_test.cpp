// End to end: AUTOBIN headers, upload files and send commands.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "support/autobin_check.h"
#include "support/console_text.h"
#include "support/fixed_timezone.h"
#include "support/patterned.h"
#include "support/posix_on_windows.h"
#include "support/reference_parts.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"
#include "support/separators.h"

namespace qx::testing {
namespace {

using namespace std::string_literals;
using names = std::vector<std::string>;

constexpr std::int64_t demo_mtime = 899566212;  // 1998-07-04 15:30:12 UTC
// The clock handed to the runs. Packed as DOS packs it: (20 << 9 | 3 << 5 | 10) << 16 | 12 << 11,
// which is 0x286A6000.
constexpr std::int64_t march_2000 = 952689600;  // 2000-03-10 12:00:00 UTC

// The date in it is that of march_2000, so the two change together. With a CR after it, it takes
// 29 bytes, which the offsets below count on.
const std::string signature = "<QX2.00g/20000310 by VORNIK>";
const std::string done_with_bin_de =
    "\n\nFertig.\n\nWichtiger Hinweis:\n\nDie erzeugte(n) Datei(en) rein "
    "binaer "
    "einspielen (also ohne AUTOBIN/BOXBIN),\nda die #BIN#-Header bereits "
    "enthalten sind!\n\n";

// k must be a single digit, since the 0 before it is fixed text. With CR as separator the result
// is 51 bytes: 2 + 47 + 2.
std::string title(int k, const std::string& sep = "\r") {
  return sep + sep + "Part 0" + std::to_string(k) +
         "h of 03h of \"demo.txt\" (splitsize 5000):" + sep + sep;
}

class Upload : public ::testing::Test {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;
  // The source cuts into 5000 + 5000 + 2000 bytes. The date text and the packed 0x24E47BC6, (18 <<
  // 9 | 7 << 5 | 4) << 16 | 15 << 11 | 30 << 5 | 12 / 2, both stand for demo_mtime read in UTC,
  // which is why tz_ is fixed.
  reference_set demo_{std::string(12000, 'A'), 5000, "demo.txt",
                      "19980704153012", 0x24E47BC6};

  // The date is set after the write, which would otherwise leave its own. The expected headers
  // carry demo_mtime.
  void SetUp() override {
    write_file("demo.txt", demo_.source);
    set_mtime("demo.txt", demo_mtime);
  }

  // The part wrapped as the mailbox gets it, cut on 10 March 2000 12:00.
  std::string wrapped(int k, bool old_style = false,
                      const std::string& sep = "\r") const {
    // The block names the part demo.b01 even where the upload file is demo.u01, and is dated with
    // the run's clock, not the source's date. sep shapes the title and signature lines; the #BIN#
    // line is built without it.
    return reference_bin_block(
        title(k, sep) + signature + sep,
        old_style ? demo_.old_style(k) : demo_.new_style(k), 0x286A6000,
        set_file_name("demo", 'b', static_cast<unsigned>(k)));
  }
};

TEST_F(Upload, BinHeadersOnEveryPart) {
  run_result r = run_in_process({"demo.txt", "-5000", "-b"}, false, march_2000);
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(banner_de +
                "Zerteile \"demo.txt\" in 03 (dez 3) Teile zu 5000 Bytes\n\n" +
                done_with_bin_de,
            r.output);
  // -b without -u leaves one .u file per part and no bare .b parts beside them.
  EXPECT_EQ((names{"demo.txt", "demo.u01", "demo.u02", "demo.u03"}),
            list_files());
  for (int k = 1; k <= 3; ++k)
    EXPECT_EQ(wrapped(k),
              read_file(set_file_name("demo", 'u', static_cast<unsigned>(k))))
        << k;
  // The line of the worked example, with the CRC of our header.
  std::string u03 = read_file("demo.u03");
  // 51 bytes of title, 29 of signature and CR, 11 of "#BIN#2092#|". The length 2092 is the last
  // 2000 bytes of the source plus a part header of 92.
  EXPECT_EQ(title(3) + signature + "\r#BIN#2092#|",
            u03.substr(0, 51 + 29 + 11));
}

TEST_F(Upload, OldStyleBinCrcsOfTheWorkedExample) {
  ASSERT_EQ(0, run_in_process({"demo.txt", "-5000", "-b", "-o", "-q"}, false,
                              march_2000)
                   .exit_code);
  // The lengths are 5000 + 16 and, for the last part, 2000 + 20. Parts 1 and 2 hold the same 5000
  // A's, so their CRCs differ through the part headers alone. A CRC is decimal, filled to five
  // digits as in 09003.
  const char* lines[] = {"#BIN#5016#|13242#$286A6000#demo.b01\r",
                         "#BIN#5016#|43272#$286A6000#demo.b02\r",
                         "#BIN#2020#|09003#$286A6000#demo.b03\r"};
  for (int k = 1; k <= 3; ++k)
    EXPECT_EQ(title(k) + signature + "\r" + lines[k - 1] + demo_.old_style(k),
              read_file(set_file_name("demo", 'u', static_cast<unsigned>(k))));
}

TEST_F(Upload, WholeFileMode) {
  run_result r = run_in_process({"demo.txt", "-1"}, false, march_2000);
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(
      banner_de + "\nUpload-Datei \"demo.upl\" erzeugt.\n" + done_with_bin_de,
      r.output);
  EXPECT_EQ((names{"demo.txt", "demo.upl"}), list_files());
  // Wrapped whole, the source gets no title, and its block keeps the source's own name, length and
  // date: 0x24E47BC6, where a part would have the run's 0x286A6000.
  EXPECT_EQ(
      signature + "\r#BIN#12000#|11977#$24E47BC6#demo.txt\r" + demo_.source,
      read_file("demo.upl"));

  // A file no larger than the part size is wrapped whole; no extension, no dot.
  write_file("NOTES", "short notes");
  // No size is given, so the 11 bytes are measured against the program's own default. The upload
  // file and the name in its block come out in lower case.
  r = run_in_process({"NOTES", "-sh"}, true, march_2000);
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(banner_shell +
                "[QX]:16 \n[QX]:18 \"notes.upl\"\n[QX]:19 \n[QX]:20 \n"
                "[QX]:0 0\n",
            r.output);
  std::vector<bin_block> blocks = read_bin_blocks(read_file("notes.upl"));
  ASSERT_EQ(1u, blocks.size());
  EXPECT_EQ("notes", blocks[0].name);
  EXPECT_EQ("short notes", blocks[0].payload);
  EXPECT_TRUE(blocks[0].crc_holds);
}

TEST_F(Upload, SingleUploadFileWithPadding) {
  ASSERT_EQ(0, run_in_process({"demo.txt", "-5000", "-u", "-+", "-q"}, false,
                              march_2000)
                   .exit_code);
  // The #BIN# line of the first part starts at offset 51 + 29 = 80, and the padding is 256 - 80 =
  // 176 bytes: two lines of 79 spaces and a CR, then the remaining 16 as 15 spaces and a CR. It
  // follows the last part too.
  const std::string pad = std::string(79, ' ') + "\r" + std::string(79, ' ') +
                          "\r" + std::string(15, ' ') + "\r";
  EXPECT_EQ(176u, pad.size());
  EXPECT_EQ(wrapped(1) + pad + wrapped(2) + pad + wrapped(3) + pad,
            read_file("demo.upl"));
  EXPECT_EQ((names{"demo.txt", "demo.upl"}), list_files());
}

TEST_F(Upload, UploadNamesAndMessages) {
  ::mkdir("up", 0755);
  // A value after -u is the upload file's name, or its directory when it ends in a separator.
  // After -u2 it can also be a base name, as "send" is, to which .u01 and so on are added. -u2
  // prints no message for its files.
  struct {
    std::vector<std::string> options;
    names files;          // what the run leaves besides demo.txt
    std::string message;  // messages 16 and 17 or 18, when single
  } cases[] = {
      {{"-u", "box.txt"}, {"box.txt"}, "\nUpload-Datei \"box.txt\" erzeugt.\n"},
      {{"-u", "up/"},
       {"up/demo.upl"},
       // On Windows with Windows' own separator throughout.
       "\nUpload-Datei \"up" QX_SEPARATOR "demo.upl\" erzeugt.\n"},
      {{"-u"}, {"demo.upl"}, "\nUpload-Datei \"demo.upl\" erzeugt.\n"},
      {{"-u2"}, {"demo.u01", "demo.u02", "demo.u03"}, ""},
      {{"-u2", "up/"}, {"up/demo.u01", "up/demo.u02", "up/demo.u03"}, ""},
      {{"-u2", "send"}, {"send.u01", "send.u02", "send.u03"}, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"demo.txt", "-5000"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    run_result r = run_in_process(args, false, march_2000);
    EXPECT_EQ(0, r.exit_code);
    EXPECT_EQ(
        banner_de +
            "Zerteile \"demo.txt\" in 03 (dez 3) Teile zu 5000 Bytes\n\n" +
            c.message + done_with_bin_de,
        r.output);
    std::string all;
    for (const auto& f : c.files) {
      EXPECT_TRUE(file_exists(f)) << f;
      all += read_file(f);
      // Removed so that a later case cannot pass on a file left by an earlier one.
      std::remove(f.c_str());
    }
    EXPECT_EQ(wrapped(1) + wrapped(2) + wrapped(3), all);
  }
}

// A -u value naming a directory that is there, through a link or not, puts
// the upload files inside it, with or without a separator at its end.
TEST_F(Upload, UploadIntoADirectoryThatIsThere) {
  QX_SKIP_ON_WINDOWS("symbolic links");
  ASSERT_EQ(0, ::mkdir("up", 0755));
  // link leads to up, so files written through either name are found in up/, while the message
  // repeats the name given.
  ASSERT_EQ(0, ::symlink("up", "link"));
  const std::string cutting =
      "Zerteile \"demo.txt\" in 03 (dez 3) Teile zu 5000 Bytes\n\n";
  auto created = [](const std::string& name) {
    return "\nUpload-Datei \"" + name + "\" erzeugt.\n";
  };
  const std::string parts = wrapped(1) + wrapped(2) + wrapped(3);
  const std::string whole =
      signature + "\r#BIN#12000#|11977#$24E47BC6#demo.txt\r" + demo_.source;
  const names per_part{"demo.u01", "demo.u02", "demo.u03"};
  // A backslash at the end counts as a separator here too, and the message then shows up/demo.upl.
  struct {
    std::vector<std::string> options;
    names in_up;  // what the run leaves in up/
    std::string output;
    std::string contents;  // of those files, one after another
  } cases[] = {
      {{"-5000", "-u", "up"},
       {"demo.upl"},
       banner_de + cutting + created("up/demo.upl") + done_with_bin_de,
       parts},
      {{"-5000", "-u", "up/"},
       {"demo.upl"},
       banner_de + cutting + created("up/demo.upl") + done_with_bin_de,
       parts},
      {{"-5000", "-u", "up\\"},
       {"demo.upl"},
       banner_de + cutting + created("up/demo.upl") + done_with_bin_de,
       parts},
      {{"-5000", "-u", "link"},
       {"demo.upl"},
       banner_de + cutting + created("link/demo.upl") + done_with_bin_de,
       parts},
      {{"-5000", "-u2", "up"},
       per_part,
       banner_de + cutting + done_with_bin_de,
       parts},
      {{"-5000", "-u2", "up/"},
       per_part,
       banner_de + cutting + done_with_bin_de,
       parts},
      {{"-5000", "-u2", "up\\"},
       per_part,
       banner_de + cutting + done_with_bin_de,
       parts},
      {{"-5000", "-u2", "link"},
       per_part,
       banner_de + cutting + done_with_bin_de,
       parts},
      // A file wrapped whole goes into the single upload file too.
      {{"-1", "-u", "up"},
       {"demo.upl"},
       banner_de + created("up/demo.upl") + done_with_bin_de,
       whole},
      {{"-1", "-u", "link"},
       {"demo.upl"},
       banner_de + created("link/demo.upl") + done_with_bin_de,
       whole},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"demo.txt"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // Reads up to args[3], so a case needs at least three options.
    SCOPED_TRACE(args[1] + " " + args[2] + " " + args[3]);
    run_result r = run_in_process(args, false, march_2000);
    EXPECT_EQ(0, r.exit_code);
    EXPECT_EQ(c.output, r.output);
    EXPECT_EQ((names{"demo.txt", "link", "up"}), list_files());
    EXPECT_EQ(c.in_up, list_files("up"));
    std::string all;
    for (const auto& f : list_files("up")) {
      all += read_file("up/" + f);
      std::remove(("up/" + f).c_str());
    }
    EXPECT_EQ(c.contents, all);
  }
}

TEST_F(Upload, SendCommandsAndLineSeparators) {
  // The command goes in front of the title, with the part's name and /03 after it. -lc makes the
  // breaks after command, title and signature CR LF.
  ASSERT_EQ(0, run_in_process({"demo.txt", "-5000", "-s", "s ibm @dl #0", "-u",
                               "-lc", "-q"},
                              false, march_2000)
                   .exit_code);
  std::string upl = read_file("demo.upl");
  std::string expected;
  for (int k = 1; k <= 3; ++k)
    expected +=
        "s ibm @dl #0 demo.b0" + std::to_string(k) + "/03\r\n" +
        reference_bin_block(
            title(k, "\r\n") + signature + "\r\n", demo_.new_style(k),
            0x286A6000, set_file_name("demo", 'b', static_cast<unsigned>(k)));
  EXPECT_EQ(expected, upl);

  // -s2 without -u is enough for upload files per part, and -r b02 picks part 2. With "sp all" the
  // part's name goes on a line of its own; with "s ibm @dl #0" above it stayed on the command's
  // line.
  ASSERT_EQ(0, run_in_process({"demo.txt", "-5000", "-s2", "sp all", "-o", "-r",
                               "b02", "-q"},
                              false, march_2000)
                   .exit_code);
  EXPECT_EQ("sp all \rdemo.b02/03\r" + wrapped(2, true), read_file("demo.u02"));
}

TEST_F(Upload, SendCommandTemplate) {
  // CR LF and lone CR both become line breaks; one final break is dropped.
  write_file("CMD.TXT", "sp %o\r\ntitle %n (%p/%q)\rend %P of %Q\r\n\r\n");
  // The template is CMD.TXT on disk and is found as cmd.txt. With -sfl the breaks come out as LF.
  ASSERT_EQ(0, run_in_process({"demo.txt", "-5000", "-sfl", "cmd.txt", "-u",
                               "-r", "2-3", "-q"},
                              false, march_2000)
                   .exit_code);
  std::string upl = read_file("demo.upl");
  std::string expected;
  for (int k = 2; k <= 3; ++k) {
    std::string n = std::to_string(k);
    // %o is the source's name and %n the part's. %p and %q are the part's number and the count
    // unfilled, %P and %Q the same with two digits: for part 2, "2/3" and "02 of 03". The template
    // ends in two breaks, so one is left before the title.
    expected +=
        "sp demo.txt\ntitle demo.b0" + n + " (" + n + "/3)\nend 0" + n +
        " of 03\n" +
        reference_bin_block(
            title(k, "\n") + signature + "\n", demo_.new_style(k), 0x286A6000,
            set_file_name("demo", 'b', static_cast<unsigned>(k)));
  }
  EXPECT_EQ(expected, upl);

  // In the whole-file mode the signature line follows the template directly.
  write_file("one.txt", "sp %o");
  ASSERT_EQ(0, run_in_process({"demo.txt", "-1", "-sf", "one.txt", "-q"}, false,
                              march_2000)
                   .exit_code);
  EXPECT_EQ("sp demo.txt" + signature +
                "\r#BIN#12000#|11977#$24E47BC6#demo.txt\r" + demo_.source,
            read_file("demo.upl"));
}

TEST_F(Upload, RangeInASingleUploadFile) {
  ASSERT_EQ(0,
            run_in_process({"demo.txt", "-5000", "-u", "-+", "-r", "2-", "-q"},
                           false, march_2000)
                .exit_code);
  // bin_offset is taken at part 2, the first one written.
  std::string pad = std::string(79, ' ') + "\r" + std::string(79, ' ') + "\r" +
                    std::string(15, ' ') + "\r";
  // Title and signature of part 2 are as long as those of part 1, so the offset is 80 again and
  // the padding 176.
  EXPECT_EQ(wrapped(2) + pad + wrapped(3) + pad, read_file("demo.upl"));
}

TEST_F(Upload, ARangePastTheCountStillFillsTheUploadFile) {
  // Five parts; the selection reaches past part 5, so no part of the count
  // or of the selection's end closes the upload file.
  const reference_set test{patterned(24000, 7), 5000, "test.exe",
                           "19980704153012", 0x24E47BC6};
  write_file("test.exe", test.source);
  set_mtime("test.exe", demo_mtime);
  // What wrapped() is for demo.txt, for test.exe: 24000 bytes at 5000 make five parts, the last of
  // 4000.
  auto block = [&](int k) {
    const std::string n = std::to_string(k);
    return reference_bin_block(
        "\r\rPart 0" + n +
            "h of 05h of \"test.exe\" (splitsize "
            "5000):\r\r" +
            signature + "\r",
        test.new_style(k), 0x286A6000,
        set_file_name("test", 'b', static_cast<unsigned>(k)));
  };
  // In the second range 9-f and 3C- lie wholly past part 5, -4 means 1 to 4, and the 2 is a
  // repeat: parts 1 to 4 are written once each, in order.
  struct {
    std::string range;
    std::string upload;
  } cases[] = {
      {"2,9", block(2)},
      {"9-f,3C-,-4,2", block(1) + block(2) + block(3) + block(4)},
  };
  for (const auto& c : cases) {
    // The run must replace this file; any of its text left over would break the comparison below.
    write_file("test.upl", "an upload file of an earlier run");
    run_result r = run_in_process({"test.exe", "-5000", "-u", "-r", c.range},
                                  false, march_2000);
    EXPECT_EQ(0, r.exit_code) << c.range;
    EXPECT_EQ(banner_de +
                  "Zerteile \"test.exe\" in 05 (dez 5) Teile zu 5000 "
                  "Bytes\n\n\nErzeuge nur die gewuenschten Teile."
                  "\nUpload-Datei \"test.upl\" erzeugt.\n" +
                  done_with_bin_de,
              r.output);
    EXPECT_EQ((names{"demo.txt", "test.exe", "test.upl"}), list_files());
    EXPECT_TRUE(c.upload == read_file("test.upl")) << c.range;
  }
}

TEST_F(Upload, ShellModeStaysInTheWholeFileMode) {
  run_result r = run_in_process({"demo.txt", "-1", "-sh", "-u", "x.up"}, false,
                                march_2000);
  // Message 17 carries the name given with -u; the run on NOTES, without -u, had 18 instead.
  EXPECT_EQ(banner_shell +
                "[QX]:16 \n[QX]:17 \"x.up\"\n[QX]:19 \n[QX]:20 \n"
                "[QX]:0 0\n",
            r.output);
}

TEST_F(Upload, RealProgramDatesTheHeadersWithTheRunsTime) {
  std::int64_t before = std::time(nullptr);
  // The real clock dates the blocks here, so the test can just bound the date from both sides. TZ
  // makes the program's local time the UTC that packed() uses.
  run_result r = run_binary(
      {"demo.txt", "-5000", "-u", "-+", "-s", "s x", "-q"}, {{"TZ", "UTC0"}});
  std::int64_t after = std::time(nullptr);
  ASSERT_EQ(0, r.exit_code);
  std::string trailing;
  // trailing takes what follows the last block, the padding. The offset it depends on is 16 bytes
  // of send command line, 51 of title and 29 of signature: 96.
  std::vector<bin_block> blocks =
      read_bin_blocks(read_file("demo.upl"), &trailing);
  ASSERT_EQ(3u, blocks.size());
  // The fields run from year down to half seconds, high bits to low, so packed dates compare as
  // times do. Both bounds are rounded down to two seconds like the date itself, so rounding cannot
  // push it outside them.
  auto packed = [](std::int64_t t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    ::gmtime_r(&tt, &tm);
    return static_cast<std::uint32_t>(((tm.tm_year + 1900 - 1980) << 25) |
                                      ((tm.tm_mon + 1) << 21) |
                                      (tm.tm_mday << 16) | (tm.tm_hour << 11) |
                                      (tm.tm_min << 5) | (tm.tm_sec / 2));
  };
  for (int k = 1; k <= 3; ++k) {
    const bin_block& b = blocks[static_cast<std::size_t>(k - 1)];
    EXPECT_TRUE(b.crc_holds) << k;
    EXPECT_EQ(demo_.new_style(k), b.payload);
    EXPECT_GE(b.date, packed(before));
    EXPECT_LE(b.date, packed(after));
    EXPECT_EQ(blocks[0].date, b.date);
  }
  // The send command "s x demo.b01/03" and its CR put bin_offset at 96.
  EXPECT_EQ(256u - 96u, trailing.size());
}

}  // namespace
}  // namespace qx::testing
