#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "support/run_capture.h"

namespace qx {
namespace {

struct man_page {
  const char* language;
  std::string path;
};

const man_page pages[] = {{"English", QX_MAN_PAGE_EN},
                          {"German", QX_MAN_PAGE_DE}};

bool have_tool(const std::string& name) {
  return testing::run_shell("command -v " + name + " >/dev/null").exit_code ==
         0;
}

// The paths come from the build and hold no single quote.
std::string quoted(const std::string& path) {
  return "'" + path + "'";
}

TEST(ManPages, GroffFindsNothingToWarnAbout) {
  if (!have_tool("groff")) GTEST_SKIP() << "groff is not installed";
  for (const auto& page : pages) {
    for (const char* device : {"utf8", "ascii"}) {
      SCOPED_TRACE(std::string(page.language) + ", -T" + device);
      // Only what groff says on stderr reaches the pipe.
      testing::run_result got =
          testing::run_shell(std::string("groff -ww -man -T") + device + " " +
                             quoted(page.path) + " 2>&1 >/dev/null");
      EXPECT_EQ("", got.output);
      EXPECT_EQ(0, got.exit_code);
    }
  }
}

TEST(ManPages, MandocLintIsClean) {
  if (!have_tool("mandoc")) GTEST_SKIP() << "mandoc is not installed";
  for (const auto& page : pages) {
    SCOPED_TRACE(page.language);
    testing::run_result got =
        testing::run_shell("mandoc -Tlint " + quoted(page.path) + " 2>&1");
    EXPECT_EQ("", got.output);
    EXPECT_EQ(0, got.exit_code);
  }
}

TEST(ManPages, ManShowsThemWithoutWarnings) {
  if (!have_tool("man")) GTEST_SKIP() << "man is not installed";
  for (const auto& page : pages) {
    SCOPED_TRACE(page.language);
    testing::run_result warnings =
        testing::run_shell("MANWIDTH=80 man --warnings -l " +
                           quoted(page.path) + " 2>&1 >/dev/null");
    EXPECT_EQ("", warnings.output);
    EXPECT_EQ(0, warnings.exit_code);
    testing::run_result shown =
        testing::run_shell("MANWIDTH=80 man -l " + quoted(page.path));
    EXPECT_NE(std::string::npos, shown.output.find("QX_G"));
  }
}

// man squeezes empty lines into one; the upload example shows the two that
// qx writes after the send command all the same.
TEST(ManPages, ManShowsBothEmptyLinesAfterTheSendCommand) {
  if (!have_tool("man")) GTEST_SKIP() << "man is not installed";
  for (const auto& page : pages) {
    SCOPED_TRACE(page.language);
    testing::run_result shown = testing::run_shell(
        "LC_ALL=C.UTF-8 MANWIDTH=80 man -l " + quoted(page.path));
    const std::string send = "sp dl1abc @ww #0 test.b01/05\n";
    std::size_t at = shown.output.find(send);
    ASSERT_NE(std::string::npos, at);
    std::istringstream after(shown.output.substr(at + send.size()));
    const char* blank = " \xc2\xa0";  // blanks and a no-break space in UTF-8
    std::string first, second, third;
    std::getline(after, first);
    std::getline(after, second);
    std::getline(after, third);
    EXPECT_EQ(std::string::npos, first.find_first_not_of(blank));
    EXPECT_EQ(std::string::npos, second.find_first_not_of(blank));
    EXPECT_NE(std::string::npos, third.find("Part 01h of 05h"));
  }
}

// The tags of the page's .TP paragraphs: the first word of the line after
// each .TP, with "\-" read as "-".
std::set<std::string> paragraph_tags(const std::string& path) {
  std::ifstream in(path);
  std::set<std::string> tags;
  std::string line;
  bool tag_next = false;
  while (std::getline(in, line)) {
    if (tag_next) {
      std::istringstream words(line);
      std::string macro, tag;
      words >> macro >> tag;
      for (std::size_t at; (at = tag.find("\\-")) != std::string::npos;)
        tag.erase(at, 1);
      tags.insert(tag);
    }
    tag_next = line == ".TP";
  }
  return tags;
}

TEST(ManPages, EveryOptionAndExitCodeHasItsParagraph) {
  const char* wanted[] = {
      // The split parameter and the options.
      "-1", "-2", "-256", "-0", "-b", "-u", "-u2", "-s", "-s2", "-sf", "-ll",
      "-lc", "-+", "-r", "-p", "-pr", "-o", "-t", "-nd", "-dp", "-q", "-sh",
      "-w", "--help", "--version",
      // The environment and every exit code.
      "QX_G", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11",
      "12", "13", "14", "15", "16", "17"};
  for (const auto& page : pages) {
    SCOPED_TRACE(page.language);
    std::set<std::string> tags = paragraph_tags(page.path);
    for (const char* tag : wanted) EXPECT_TRUE(tags.count(tag)) << tag;
  }
}

}  // namespace
}  // namespace qx
