#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/console_text.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx {
namespace {

using testing::banner_de;
using testing::banner_en;
using testing::banner_shell;
using testing::usage_de;
using testing::usage_en;

struct run_case {
  std::string what;
  std::vector<std::string> args;
  bool english;
  std::string output;
  int exit_code;
};

const run_case cases[] = {
    {"--help", {"--help"}, false, banner_de + usage_de, 0},
    {"--help, English", {"--help"}, true, banner_en + usage_en, 0},
    // The habits of DOS and Windows users ask for the same text.
    {"/?", {"/?"}, false, banner_de + usage_de, 0},
    {"/?, English", {"/?"}, true, banner_en + usage_en, 0},
    {"-?", {"-?"}, false, banner_de + usage_de, 0},
    {"-?, English", {"-?"}, true, banner_en + usage_en, 0},
    {"-h", {"-h"}, false, banner_de + usage_de, 0},
    {"-h, English", {"-h"}, true, banner_en + usage_en, 0},
    {"--version", {"--version"}, false, banner_de, 0},
    {"--version, English", {"--version"}, true, banner_en, 0},
    // With more words the first one names the file, as it always did.
    {"--help names the file before -sh",
     {"--help", "-sh"},
     false,
     banner_shell + "[QX]:5 \"--help\"\n[QX]:0 1\n\n",
     1},
    {"--version names the file before -q", {"--version", "-q"}, false, "", 1},
    // "/?" names no file unless "/" holds one of a single character.
    {"/? names the file before -5",
     {"/?", "-5"},
     false,
     banner_de + "\nKann \"/?\" nicht finden.\n",
     1},
    {"/? names the file before -sh",
     {"/?", "-sh"},
     true,
     banner_shell + "[QX]:5 \"/?\"\n[QX]:0 1\n\n",
     1},
    {"-? names the file before -sh",
     {"-?", "-sh"},
     false,
     banner_shell + "[QX]:5 \"-?\"\n[QX]:0 1\n\n",
     1},
    {"-h names the file before -q", {"-h", "-q"}, false, "", 1},
    {"-h names the file before -5, English",
     {"-h", "-5"},
     true,
     banner_en + "\nCannot find \"-h\"\n",
     1},
    // Later, either word is an option word that reads no number.
    {"--help behind the file does nothing",
     {"missing.dat", "--help", "-sh"},
     false,
     banner_shell + "[QX]:5 \"missing.dat\"\n[QX]:0 1\n\n",
     1},
    {"--version behind the file does nothing",
     {"missing.dat", "--version"},
     true,
     banner_en + "\nCannot find \"missing.dat\"\n",
     1},
    {"-h and -? behind the file read no number and do nothing",
     {"missing.dat", "-h", "-?", "-sh"},
     false,
     banner_shell + "[QX]:5 \"missing.dat\"\n[QX]:0 1\n\n",
     1},
    {"/? behind the file is a syntax error",
     {"missing.dat", "/?"},
     false,
     banner_de + "Syntax Fehler!\n\n" + usage_de,
     10},
    {"/? behind the file is a syntax error, shell mode",
     {"missing.dat", "-sh", "/?"},
     true,
     banner_shell + "[QX]:301 \n[QX]:302 \n[QX]:0 10\n\n",
     10},
    {"only the exact word counts",
     {"--Help"},
     false,
     banner_de + "\nKann \"--Help\" nicht finden.\n",
     1},
    // An 8.3 name is shown in lower case.
    {"only the exact word counts: -H",
     {"-H"},
     true,
     banner_en + "\nCannot find \"-h\"\n",
     1},
};

TEST(HelpVersion, InProcess) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::scratch_dir dir;
    testing::run_result got = testing::run_in_process(c.args, c.english);
    EXPECT_EQ(c.output, got.output);
    EXPECT_EQ(c.exit_code, got.exit_code);
  }
}

TEST(HelpVersion, RealProgram) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::scratch_dir dir;
    std::map<std::string, std::string> env;
    if (c.english) env["QX_G"] = "";
    testing::run_result got = testing::run_binary(c.args, env);
    EXPECT_EQ(c.output, got.output);
    EXPECT_EQ(c.exit_code, got.exit_code);
  }
}

// A file of that name, or one that "-?" matches as a DOS pattern, is not
// split when the word stands alone.
TEST(HelpVersion, FileNamedHelpIsNotSplit) {
#if defined(_WIN32)
  // "?" is no character of a Windows file name.
  const char* const words[] = {"--help", "-h"};
#else
  const char* const words[] = {"--help", "-h", "-?"};
#endif
  for (const char* word : words) {
    SCOPED_TRACE(word);
    testing::scratch_dir dir;
    testing::write_file(word, std::string(30000, 'x'));
    testing::write_file("-x", std::string(30000, 'x'));
    testing::run_result got = testing::run_binary({word});
    EXPECT_EQ(banner_de + usage_de, got.output);
    EXPECT_EQ(0, got.exit_code);
    std::vector<std::string> files{word, "-x"};
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, testing::list_files());
  }
}

}  // namespace
}  // namespace qx
