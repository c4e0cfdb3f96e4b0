// End to end: what a split refuses, and what a failing split leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/native_file_system.h"
#include "support/console_text.h"
#include "support/fault_sweep.h"
#include "support/faulty_file_system.h"
#include "support/patterned.h"
#include "support/posix_on_windows.h"
#include "support/qx_command.h"
#include "support/reference_parts.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

using names = std::vector<std::string>;

// Runs splits that must be refused or that fail on the way, and checks the exit code, the console
// text and what lies in the directory afterwards. A plan that makes no sense, an output that would
// replace an input and a source that is itself a part are refused with every file left as it was.
// Failures on the way come from a faulty_file_system around the native one or from a size limit on
// the real program; finished parts may stay then, but no half-written ones. Cases that share a
// directory rely on a refused run changing nothing.
class SplitRefusals : public ::testing::Test {
 protected:
  scratch_dir dir_;
};

TEST_F(SplitRefusals, MessagesAndExitCodes) {
  write_file("small.txt", std::string(3000, 's'));
  write_file("five.txt", std::string(5000, 'f'));
  write_file("big.txt", std::string(100000, 'b'));
  // The numbers follow from the sizes: 100000 bytes make 5 parts of 20000 by default, so part 9 is
  // too high; -30 would give 100000 / 30, rounded up to 3334 bytes, and -2 on five.txt 2500, both
  // refused with 6. small.txt is refused for its own size, with 2. A missing name typed in
  // capitals is reported in lower case.
  struct {
    std::vector<std::string> args;
    std::string message;
    int exit_code;
  } cases[] = {
      {{"nothere.txt"}, "\nKann \"nothere.txt\" nicht finden.\n", 1},
      {{"NOTHERE.TXT"}, "\nKann \"nothere.txt\" nicht finden.\n", 1},
      {{"big.txt", "-sf", "nocmd.txt"},
       "\nKann Kopfdatei \"nocmd.txt\" nicht finden.\n",
       1},
      {{"small.txt", "-2"},
       "\nEs lohnt nicht, eine Datei von 3000 aufzuteilen!\n",
       2},
      {{"five.txt", "-2"},
       "\nTeile waeren nur 2500 Bytes gross - das ist ein wenig klein!\n",
       6},
      {{"big.txt", "-30"},
       "\nTeile waeren nur 3334 Bytes gross - das ist ein wenig klein!\n",
       6},
      {{"big.txt", "-r", "9-"},
       "\nAngeforderte Teilnummer hoeher als Gesamtzahl Teile!",
       8},
      {{"big.txt", "--5"},
       "\nAngeforderte Teilnummer hoeher als Gesamtzahl Teile!",
       8},
      {{std::string(280, 'n')},
       "\nKann \"" + std::string(280, 'n') + "\" nicht finden.\n",
       1},
  };
  // No fresh directory for each case: a refused run must leave the three sources alone, and a
  // stray file would show in this listing.
  for (const auto& c : cases) {
    run_result r = run_in_process(c.args);
    EXPECT_EQ(c.exit_code, r.exit_code) << c.message;
    EXPECT_EQ(banner_de + c.message, r.output);
    EXPECT_EQ((names{"big.txt", "five.txt", "small.txt"}), list_files());
  }
}

TEST_F(SplitRefusals, TooLongSourceArgumentIsRefusedEvenWhenItExists) {
  const std::string dir(150, 'd');
  // The 280 characters are spread over a directory and a file because common file systems allow no
  // single name of more than 255. That way the file exists and only the length of the argument can
  // be the cause.
  ASSERT_EQ(0, ::mkdir(dir.c_str(), 0755));
  const std::string name = dir + "/" + std::string(129, 'x');  // 280 characters
  write_file(name, std::string(10000, 'x'));
  run_result r = run_in_process({name, "-sh"});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ(banner_shell + "[QX]:5 \"" + name + "\"\n[QX]:0 1\n\n", r.output);
  EXPECT_EQ((names{dir}), list_files());
  EXPECT_EQ(1u, list_files(dir).size());
}

TEST_F(SplitRefusals, FilesOver2GiBAreRefusedBeforeAnythingIsWritten) {
  // A sparse file: no disk space is used.
  write_file("huge.dat", "");
  // Extends the empty file to 3000000000 bytes, beyond 2147483647, the largest signed 32-bit
  // number. The new length is a hole that reads as zeros.
  ASSERT_EQ(0, ::truncate("huge.dat", 3'000'000'000));
  run_result r = run_binary({"huge.dat"}, {{"QX_G", ""}});
  EXPECT_EQ(3, r.exit_code);
  EXPECT_EQ(
      banner_en + "\nFile too large: 3000000000 bytes (at most 2147483647)!\n",
      r.output);
  EXPECT_EQ((names{"huge.dat"}), list_files());
}

TEST_F(SplitRefusals, SourceTypedInAnotherCaseOrWithWildcards) {
  write_file("Mixed.Dat", std::string(30000, 'm'));
  write_file("other.dat", std::string(30000, 'o'));
  // The case of the typed name does not matter. The console and the part header use the spelling
  // on disk, the part files are named in lower case.
  run_result r = run_in_process({"MIXED.DAT"});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(banner_de +
                "Zerteile \"Mixed.Dat\" in 02 (dez 2) Teile zu 20000 Bytes\n\n"
                "\n\nFertig.\n",
            r.output);
  EXPECT_NE(std::string::npos, read_file("mixed.b01").find("\nMixed.Dat\n"));

  // "*.DAT" takes the match that sorts first: Mixed.Dat before other.dat.
  r = run_in_process({"*.DAT", "-q", "-o"});
  EXPECT_EQ(0, r.exit_code);
  // "ie" opens an old-style part, so the second run has replaced the first one's files. Old-style
  // parts end with their data, so the last byte m shows that Mixed.Dat was split and not
  // other.dat.
  EXPECT_EQ("ie", read_file("mixed.b01").substr(0, 2));
  EXPECT_EQ('m', read_file("mixed.b02").back());
}

TEST_F(SplitRefusals, AFullDiskKeepsFinishedPartsAndNoHalfPart) {
  write_file("data.bin", std::string(100000, 'd'));
  write_file("data.b03", "a part that was here before");
  native_file_system real;
  faulty_file_system files(real);
  // Enough for two parts of little more than 20000 bytes each, not for the third.
  files.set_write_budget(50000);
  run_result r = run_in_process({"data.bin", "-q"}, false, 0, &files);
  EXPECT_EQ(7, r.exit_code);
  EXPECT_EQ((names{"data.b01", "data.b02", "data.b03", "data.bin"}),
            list_files());
  // The old data.b03 survives because a part takes its final name only once it is complete; the
  // listing shows that the unfinished file is gone too.
  EXPECT_EQ("a part that was here before", read_file("data.b03"));
  EXPECT_EQ(std::string(100000, 'd'), read_file("data.bin"));

  // With the budget lifted the same split succeeds over the parts left behind.
  files.heal();
  r = run_in_process({"data.bin"}, true, 0, &files);
  EXPECT_EQ(0, r.exit_code);
}

TEST_F(SplitRefusals, FailedWriteNamesThePart) {
  write_file("data.bin", std::string(100000, 'd'));
  native_file_system real;
  faulty_file_system files(real);
  // The third write must belong to part 3, so the test counts on a single write for each part of
  // this size. Writing in smaller pieces would move the failure to an earlier part and change the
  // expected name.
  files.fail_nth({op::write}, 3, ENOSPC);
  run_result r = run_in_process({"data.bin", "-sh"}, false, 0, &files);
  EXPECT_EQ(7, r.exit_code);
  EXPECT_EQ(banner_shell +
                "[QX]:11 \"data.bin\"\n[QX]:13 05 20000\n"
                "[QX]:15 \"data.b03\"\n[QX]:0 7\n\n",
            r.output);
  EXPECT_EQ((names{"data.b01", "data.b02", "data.bin"}), list_files());
}

TEST_F(SplitRefusals, ASourceThatCannotBeReadEndsTheRun) {
  write_file("data.bin", std::string(3'000'000, 'd'));
  native_file_system real;
  faulty_file_system files(real);
  // The source is large enough to need more than one read, so the failure comes after the split
  // has begun. The exit code and message 5 are the same as for a source that is not found.
  files.fail_nth({op::read}, 2);
  run_result r = run_in_process({"data.bin", "-sh"}, false, 0, &files);
  EXPECT_EQ(1, r.exit_code);
  EXPECT_NE(std::string::npos,
            r.output.find("[QX]:5 \"data.bin\"\n[QX]:0 1\n\n"));
  EXPECT_EQ(std::string(3'000'000, 'd'), read_file("data.bin"));
  // "qx~" marks the names of files in the making; none may remain. Which finished parts stay is
  // left open.
  for (const auto& name : list_files())
    EXPECT_EQ(std::string::npos, name.find("qx~")) << name;
}

TEST_F(SplitRefusals, AnInputWhoseIdentityCannotBeToldEndsTheRun) {
  // Without it no output can be told apart from the source or the template.
  write_file("data.bin", std::string(30000, 'd'));
  write_file("cmd.txt", "s %n");
  struct {
    std::vector<std::string> args;
    std::string messages;  // behind the banner
  } cases[] = {
      {{"data.bin", "-3", "-sh"},
       "[QX]:11 \"data.bin\"\n[QX]:13 03 10000\n[QX]:5 \"data.bin\"\n"
       "[QX]:0 1\n\n"},
      {{"data.bin", "-3", "-sh", "-sf", "cmd.txt"},
       "[QX]:6 \"cmd.txt\"\n[QX]:0 1\n\n"},
  };
  for (const auto& c : cases) {
    native_file_system real;
    faulty_file_system files(real);
    // The first file asked about is the template if there is one, else the source. That is why the
    // second case ends with message 6 before the plan is shown, and the first with message 5
    // behind it. A new faulty_file_system for each case starts the count again.
    files.fail_nth({op::file_identity}, 1);
    run_result r = run_in_process(c.args, false, 0, &files);
    EXPECT_EQ(1, r.exit_code);
    EXPECT_EQ(banner_shell + c.messages, r.output);
    EXPECT_EQ((names{"cmd.txt", "data.bin"}), list_files());
  }
}

TEST_F(SplitRefusals, AnOutputThatIsTheSourceOrTheTemplateIsRefused) {
  QX_SKIP_ON_WINDOWS("hard and symbolic links");
  // Moving such an output into place would replace the file the run reads,
  // whatever name, spelling or link reaches it.
  auto lay_out = [] {
    // Clearing first is needed because link and symlink fail on a name that exists. remove takes
    // away the link "here" itself, not the directory it points to.
    for (const auto& name : list_files()) std::filesystem::remove(name);
    write_file("x.dat", patterned(30000, 1));
    write_file("x.b02", patterned(30000, 2));
    write_file("x.u01", patterned(30000, 3));
    write_file("x.u02", patterned(30000, 4));
    write_file("x.upl", patterned(30000, 5));
    write_file("cmd.txt", "s %n");
    ::link("x.dat", "hard.upl");
    ::symlink(".", "here");
  };
  lay_out();
  const std::string here = dir_.path();
  // The last component of the scratch directory's path, to reach the same files by way of "../".
  const std::string leaf = here.substr(here.rfind('/') + 1);
  struct {
    std::vector<std::string> args;  // behind the source and "-3 -sh"
    std::string refused;
  } cases[] = {
      {{"x.b02"}, "x.b02"},
      {{"x.u01", "-b"}, "x.u01"},
      {{"x.upl", "-u"}, "x.upl"},
      {{"x.dat", "-u", "./x.dat"}, "./x.dat"},
      {{"./x.u02", "-u2"}, "x.u02"},
      {{here + "/x.b02"}, "x.b02"},
      {{"../" + leaf + "/x.b02"}, "x.b02"},
      {{"x.dat", "-u", "../" + leaf + "/x.dat"}, "../" + leaf + "/x.dat"},
      {{"x.u02", "-u2", "here/"}, "here/x.u02"},
      {{"x.upl", "-u", "here/"}, "here/x.upl"},
      {{"x.dat", "-u", "hard.upl"}, "hard.upl"},
      {{"x.dat", "-sf", "cmd.txt", "-u", "cmd.txt"}, "cmd.txt"},
      {{"x.dat", "-sf", "x.u02"}, "x.u02"},
  };
  // Taken once from the first layout. lay_out writes the same bytes each time, so this serves as
  // the expected state after every case.
  const std::map<std::string, std::string> before = snapshot();
  const names listed = list_files();
  ASSERT_EQ(8u, listed.size());
  for (const auto& c : cases) {
    lay_out();
    std::vector<std::string> args = c.args;
    const std::string shown = args[0];
    // Behind the source, so that the options of the case still follow at the end and an option at
    // its end, such as -u2, gets no value by accident.
    args.insert(args.begin() + 1, {"-3", "-sh"});
    run_result r = run_in_process(args);
    EXPECT_EQ(7, r.exit_code) << shown;
    // Message 12 is expected when the source as typed has more than 30 characters, as the absolute
    // path may, depending on where the scratch directory lies. The refusal comes behind the plan,
    // whose outputs have to be known to be compared with the inputs.
    EXPECT_EQ(banner_shell + "[QX]:11 \"" + shown + "\"\n" +
                  (shown.size() > 30 ? "[QX]:12 \n" : "") +
                  "[QX]:13 03 10000\n[QX]:15 \"" + c.refused +
                  "\"\n[QX]:0 7\n\n",
              r.output);
    // Part 1 must be missing too: for the source x.b02 only the second output collides, yet x.b01
    // is not written either.
    EXPECT_EQ(listed, list_files()) << shown;
    EXPECT_TRUE(before == snapshot()) << shown << ": a file changed";
  }
}

// A copy of bytes with the bit of the byte at offset flipped.
std::string flip_bit(std::string bytes, std::size_t offset, int bit = 0x01) {
  // bytes is a copy, so the part passed in stays whole. at() throws for an offset behind the end.
  bytes.at(offset) = static_cast<char>(bytes.at(offset) ^ bit);
  return bytes;
}

TEST_F(SplitRefusals, ALaterPartIsNotSplitOverThePartsReceived) {
  // Splitting "name.b02" or "name.r01" would write a new name.b01 over the
  // part 1 that came with it. A later part's or a recovery part's name and
  // a part's magic together make a source a part, whatever bit errors its
  // header took on the way; anything else is split as before.
  const reference_set received{patterned(30000, 11), 10000, "name.dat",
                               "20000310120000", 0};
  const reference_set old_set{patterned(30000, 12), 10000, "data.dat", "",
                              0x286A6000};
  const std::string part2 = received.new_style(2);
  const std::string part3 = received.new_style(3);
  const std::string recovery2 = reference_recovery_part(received, 2, 2);
  // One bit off in the total length, the number line ("03" read as "02"),
  // the name line, and a recovery part's count line ("02" read as "03").
  const std::string bad_crc = flip_bit(part2, part2.find("\n30000\n") + 5);
  // The first line ">QX<" takes 5 bytes with its line end, so offset 6 is the second digit of the
  // number: '3' (0x33) becomes '2' (0x32).
  const std::string bad_number = flip_bit(part3, 6);
  // Turns the n into an o, so the header says "oame.dat" while the file name says nothing of the
  // kind.
  const std::string bad_name = flip_bit(part3, part3.find("\nname.dat") + 1);
  const std::string bad_recovery = flip_bit(recovery2, 10);
  std::string implausible = "ie" + std::string(1, '\0') + "\x01" +
                            patterned(29996, 13);  // a count of 0
  // Old style, one bit off in the number byte: part 7 of a set of 3.
  const std::string bad_old = flip_bit(old_set.old_style(3), 3, 0x04);
  auto lay_out = [&] {
    write_file("name.b01", received.new_style(1));
    write_file("name.b02", part2);
    write_file("Data.B03", old_set.old_style(3));
    write_file("x.b02", patterned(30000, 14));
    write_file("bad.b02", bad_crc);
    write_file("num.b03", bad_number);
    write_file("NAMED.B03", bad_name);
    write_file("old.b03", bad_old);
    write_file("p.b00", part2);
    // Has the magic and the name of an old-style part, but no part belongs to a set of 0, so it is
    // split like other data.
    write_file("old.b04", implausible);
    write_file("x.b1f", "a text that is no part\n");
    write_file("name.r01", reference_recovery_part(received, 1, 2));
    write_file("lost.r02", bad_recovery);
    write_file("REC.R0A", bad_recovery);
    write_file("next.r01", ">QXR2<\n01\nof a later version\n");
    write_file("arch.r01", "Rar! another program's volume\n");
    write_file("part.dat", part2);
    write_file("two.b2", part3);
    write_file("rec.u02", recovery2);
  };
  // An empty part means that the split has to go through and leave the files in made; otherwise
  // the run is refused and made stays empty. The message repeats the name as typed, while that of
  // part 1 can follow the disk: data.b03 leads to Data.b01.
  struct {
    std::vector<std::string> args;
    std::string part, first;  // messages' names of the part and of part 1
    names made;               // what a split writes
  } cases[] = {
      {{"name.b02"}, "name.b02", "name.b01", {}},
      {{"data.b03"}, "data.b03", "Data.b01", {}},
      {{"./Data.B03", "-o", "-u2", "out"}, "./Data.B03", "./Data.b01", {}},
      {{"name.b02", "-3", "-u", "name.b01"}, "name.b02", "name.b01", {}},
      // Damaged on the way: their headers fail their checks.
      {{"bad.b02", "-2", "-b"}, "bad.b02", "bad.b01", {}},
      {{"num.b03"}, "num.b03", "num.b01", {}},
      {{"named.b03", "-3"}, "named.b03", "named.b01", {}},
      {{"old.b03", "-o"}, "old.b03", "old.b01", {}},
      {{"x.b02", "-3", "-b"}, "", "", {"x.u01", "x.u02", "x.u03"}},
      {{"p.b00", "-2", "-b"}, "", "", {"p.u01", "p.u02"}},
      {{"old.b04", "-3", "-b"}, "", "", {"old.u01", "old.u02", "old.u03"}},
      {{"x.b1f"}, "", "", {"x.upl"}},
      // A recovery part of the set, damaged ones, one of a later version,
      // and a file of such a name that is none.
      {{"name.r01"}, "name.r01", "name.b01", {}},
      {{"lost.r02"}, "lost.r02", "lost.b01", {}},
      {{"rec.r0a", "-u"}, "rec.r0a", "rec.b01", {}},
      {{"next.r01"}, "next.r01", "next.b01", {}},
      {{"arch.r01"}, "", "", {"arch.upl"}},
      // Valid parts under names that are no later part's: cut as any file.
      {{"part.dat", "-2"}, "", "", {"part.b01", "part.b02"}},
      {{"two.b2", "-2"}, "", "", {"two.b01", "two.b02"}},
      {{"rec.u02", "-2"}, "", "", {"rec.b01", "rec.b02"}},
  };
  for (const auto& c : cases) {
    scratch_dir inner;
    lay_out();
    const std::map<std::string, std::string> before = snapshot();
    const names listed = list_files();
    if (c.part.empty()) {
      run_result r = run_in_process(c.args);
      EXPECT_EQ(0, r.exit_code) << c.args[0] << "\n" << r.output;
      // list_files returns names in order, so the new ones are sorted in among the old before
      // comparing.
      names expected = listed;
      expected.insert(expected.end(), c.made.begin(), c.made.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(expected, list_files());
      // at() throws for an unknown key, so a case that is split has to spell its source exactly as
      // lay_out does.
      EXPECT_TRUE(before.at(c.args[0]) == read_file(c.args[0])) << c.args[0];
      continue;
    }
    struct {
      bool english, shell;
      std::string console;
    } modes[] = {
        {false, false,
         banner_de + "\n\"" + c.part +
             "\" ist selbst ein Teil. Zusammensetzen mit: qx " + c.first +
             "\n"},
        {true, false,
         banner_en + "\n\"" + c.part +
             "\" is itself a part. To rebuild the file: qx " + c.first + "\n"},
        {false, true,
         banner_shell + "[QX]:22 \"" + c.part + "\" \"" + c.first +
             "\"\n[QX]:0 5\n\n"},
    };
    // The three modes can share one directory because a refusal writes nothing; the checks at the
    // end of each round confirm it before the next.
    for (const auto& m : modes) {
      std::vector<std::string> args = c.args;
      if (m.shell) args.push_back("-sh");
      run_result r = run_in_process(args, m.english);
      EXPECT_EQ(5, r.exit_code) << c.part;
      EXPECT_EQ(m.console, r.output);
      EXPECT_EQ(listed, list_files()) << c.part;
      EXPECT_TRUE(before == snapshot()) << c.part << ": a file changed";
    }
  }
}

TEST_F(SplitRefusals, FileSizeLimitOfTheRealProgram) {
  QX_SKIP_ON_WINDOWS("a POSIX shell (ulimit -f)");
  write_file("data.bin", std::string(100000, 'd'));
  // The limit is set in a shell for qx alone; the test itself is unlimited.
  // 15 KiB a file: the first part of 20096 bytes does not fit.
  run_result r =
      run_shell("ulimit -f 15 && exec " + qx_shell_command() + " data.bin -sh");
  // A write beyond the limit raises SIGXFSZ, which by default ends the process. The expected code
  // 7 and message 15 thus also show that the run outlives the signal and reports the failed write.
  // exec puts qx in place of the shell, so the status is its own.
  EXPECT_EQ(7, r.exit_code);
  EXPECT_NE(std::string::npos,
            r.output.find("[QX]:15 \"data.b01\"\n[QX]:0 7\n"));
  // Not even the 15 KiB that did fit may stay behind.
  EXPECT_EQ((names{"data.bin"}), list_files());
}

}  // namespace
}  // namespace qx::testing
