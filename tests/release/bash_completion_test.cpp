#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/posix_on_windows.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx {
namespace {

TEST(BashCompletion, ParsesCleanly) {
  QX_SKIP_ON_WINDOWS("bash");
  testing::run_result got =
      testing::run_shell("bash -n '" QX_BASH_COMPLETION "' 2>&1");
  EXPECT_EQ("", got.output);
  EXPECT_EQ(0, got.exit_code);
}

struct completion_case {
  std::vector<std::string> words;  // the last one is being completed
  std::string offered;             // one word a line, in byte order
};

const std::string all_files =
    "-notes\nTEST2.B01\nTEST2.B02\nin\nmy file.txt\nnotes.txt\ntest.b01\n"
    "test.b02\ntest.b0a\n";

const completion_case cases[] = {
    // The first word: files, of a part set only its first part; behind a
    // "-" also the words that ask for the usage text or the banner.
    {{""}, "-notes\nTEST2.B01\nin\nmy file.txt\nnotes.txt\ntest.b01\n"},
    {{"in/"}, "in/x.b01\n"},
    {{"--"}, "--help\n--version\n"},
    {{"-"}, "--help\n--version\n-h\n-notes\n"},
    {{"-n"}, "-notes\n"},
    // Options for splitting, or for combining after a first part.
    {{"test.exe", "-s"}, "-s\n-s2\n-sf\n-sfc\n-sfl\n-sh\n"},
    {{"test.exe", "-l"}, "-lc\n-ll\n"},
    {{"TEST.B01", ""}, "-dp\n-nd\n-q\n-sh\n-t\n-u\n"},
    // Values: a template file, an upload name, nothing for a range list.
    {{"test.exe", "-sf", ""}, all_files},
    {{"test.exe", "-SFC", "no"}, "notes.txt\n"},
    {{"test.exe", "-U2", "my"}, "my file.txt\n"},
    {{"test.exe", "-r", ""}, ""},
    {{"test.exe", "-p", ""}, ""},
    {{"test.exe", "-pr", ""}, ""},
    {{"test.exe", "-p", "3", "-p"}, "-p\n-pr\n"},
    {{"test.exe", "-s2", ""}, ""},
    // A value is no option: "-r" is the send command here.
    {{"test.exe", "-s", "-r", "-o"}, "-o\n"},
    // -u takes no value that begins with "-".
    {{"test.exe", "-u", "-q", "-l"}, "-lc\n-ll\n"},
};

std::string shell_words(const std::vector<std::string>& words) {
  std::string text = "qx";
  for (const auto& w : words) text += " '" + w + "'";
  return text;
}

TEST(BashCompletion, OffersWhatTheWordCanBe) {
  QX_SKIP_ON_WINDOWS("bash");
  testing::scratch_dir dir;
  // The files to complete live in box/, beside the script that asks.
  for (const char* name :
       {"box/test.b01", "box/test.b02", "box/test.b0a", "box/TEST2.B01",
        "box/TEST2.B02", "box/notes.txt", "box/-notes", "box/my file.txt",
        "box/in/x.b01", "box/in/x.b02"}) {
    testing::run_shell(std::string("mkdir -p \"$(dirname '") + name +
                       "')\" && : >'" + name + "'");
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(shell_words(c.words));
    testing::write_file("complete.sh",
                        "source '" QX_BASH_COMPLETION
                        "'\n"
                        "cd box\n"
                        "COMP_WORDS=(" +
                            shell_words(c.words) +
                            ")\n"
                            "COMP_CWORD=" +
                            std::to_string(c.words.size()) +
                            "\n"
                            "_qx\n"
                            "for w in \"${COMPREPLY[@]}\"; do echo \"$w\"; "
                            "done | LC_ALL=C sort\n");
    testing::run_result got = testing::run_shell("bash complete.sh");
    EXPECT_EQ(c.offered, got.output);
    EXPECT_EQ(0, got.exit_code);
  }
}

}  // namespace
}  // namespace qx
