/*
 * Checks the send command text byte for byte, separators included, for the one-line forms and for
 * templates. The settings come from with_command, and a test switches to the template form by
 * setting send_cmd_file. Placeholder rules are tested on expand_send_command directly, the choice
 * between the forms through the two functions that make it.
 */
#include "split/send_command.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

// line_sep keeps its default, which the expected strings show to be a lone CR.
settings with_command(const std::string& cmd, std::uint16_t extra = 0) {
  settings s;
  s.send_cmd = cmd;
  s.option_flags |= OPT_BIN | OPT_SEND | extra;
  return s;
}

TEST(SendCommand, OneLineForms) {
  send_target five{"test", "exe", "test.exe", 5, false};
  send_target twelve{"test", "exe", "test.exe", 12, false};
  send_target whole{"test", "exe", "test.exe", 1, true};
  send_target bare{"test", "", "test", 1, true};
  settings s = with_command("s ibm @dl #0");
  settings s2 = with_command("s ibm @dl #0", OPT_SEND2);
  EXPECT_EQ("s ibm @dl #0 test.b01/05\r", send_command_bytes(s, "", five, 1));
  EXPECT_EQ("s ibm @dl #0 \rtest.b01/05\r",
            send_command_bytes(s2, "", five, 1));
  // Part 10 of 12 shows that both numbers are lower-case hex here, where a template's %P and %Q
  // give upper case.
  EXPECT_EQ("s ibm @dl #0 test.b0a/0c\r",
            send_command_bytes(s, "", twelve, 10));
  EXPECT_EQ("s ibm @dl #0 test.exe\r", send_command_bytes(s, "", whole, 1));
  EXPECT_EQ("s ibm @dl #0 test.\r", send_command_bytes(s, "", bare, 1));
  s.line_sep = "\r\n";
  EXPECT_EQ("s ibm @dl #0 test.b01/05\r\n", send_command_bytes(s, "", five, 1));
}

// Each row goes through the expansion alone, without settings. The "My File.Text" rows show %n
// using the 8.3 name while %O keeps the source name unchanged.
TEST(SendCommand, TemplatePlaceholders) {
  struct {
    const char* templ;
    const char* header_name;
    unsigned j;
    std::uint32_t count;
    const char* line_sep;
    const char* expected;
  } cases[] = {
      {"s ibm @dl #0\nPart %P of %Q (%o)", "test.exe", 10, 12, "\r",
       "s ibm @dl #0\rPart 0A of 0C (test.exe)"},
      {"%p/%q", "test.exe", 3, 7, "\r", "3/7"},
      {"%p%q", "test.exe", 3, 7, "\r", "3%q"},
      {"%%n", "test.exe", 1, 1, "\r", "%n"},
      {"%%%", "test.exe", 1, 1, "\r", "%%"},
      {"end%", "test.exe", 1, 1, "\r", "end"},
      {"%x %1", "test.exe", 1, 1, "\r", "%x %1"},
      {"a\nb\n", "test.exe", 1, 1, "\r\n", "a\r\nb\r\n"},
      {"%n %N", "My File.Text", 2, 3, "\r", "my_file.b02 my_file.b02"},
      {"%O", "My File.Text", 2, 3, "\r", "My File.Text"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, expand_send_command(c.templ, c.header_name, c.j,
                                              c.count, c.line_sep))
        << c.templ;
}

TEST(SendCommand, TemplateFileWinsOverTheCommand) {
  settings s = with_command("ignored");
  s.send_cmd_file = "cmd.txt";
  send_target t{"test", "exe", "test.exe", 5, false};
  // "%%" gives "%" and the n behind it is copied as it stands, so no part name appears.
  EXPECT_EQ("sp %n", send_command_bytes(s, "sp %%n", t, 1));
  EXPECT_EQ("sp test.b04", send_command_bytes(s, "sp %n", t, 4));
}

// The header name differs from the base name on purpose: the one-line forms must show "test", the
// template "my_file".
TEST(SendCommand, RecoveryPartsCarryTheirOwnDesignation) {
  send_target five{"test", "exe", "My File.Text", 5, false};
  settings s = with_command("s ibm @dl #0");
  settings s2 = with_command("sp all", OPT_SEND2);
  EXPECT_EQ("s ibm @dl #0 test.r01/02\r",
            recovery_send_command_bytes(s, "", five, 1, 2));
  // 64 is 40 in hex, for the number and the count alike.
  EXPECT_EQ("sp all \rtest.r40/40\r",
            recovery_send_command_bytes(s2, "", five, 64, 64));
  settings t = with_command("ignored");
  t.send_cmd_file = "cmd.txt";
  t.line_sep = "\n";
  // The count shown is the 10 recovery parts, not the 5 data parts of the target.
  EXPECT_EQ("sp My File.Text\nr %n=my_file.r03 03/0A 3/10",
            recovery_send_command_bytes(t, "sp %o\nr %%n=%n %P/%Q %p/%q", five,
                                        3, 10));
}

}  // namespace
}  // namespace qx
