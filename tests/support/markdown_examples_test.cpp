/*
 * Feeds small Markdown texts to marked_examples and command lines to command_words, and compares
 * the parsed parts or the start of the error message. Good input, faulty input and word splitting
 * have a test each; the faulty cases sit in a table of text and expected message, so a new one
 * needs only a row.
 */
#include "support/markdown_examples.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qx::testing {
namespace {

using words = std::vector<std::string>;

TEST(MarkdownExamples, MarkedBlocksGiveTheirStepsCommandsAndOutputs) {
  const char* text =
      "Some text.\n"
      "\n"
      "```console\n"
      "$ not an example\n"
      "```\n"
      "<!-- example: file a.exe 100; qx a.exe -q;exit 12 -->\n"
      "```console\n"
      "$ qx a.b01 -s \"sp x @y\"\n"
      "\n"
      "one [QX]:402 \n"
      "$ qx a.b01\n"
      "```\n"
      "<!-- example -->\n"
      "```\n"
      "$ qx --version\n"
      "two\n"
      "```";
  std::vector<markdown_example> got = marked_examples(text);
  // Stops here on a wrong count, as the lines below index the vector.
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(6, got[0].line);
  EXPECT_EQ(
      (std::vector<words>{
          {"file", "a.exe", "100"}, {"qx", "a.exe", "-q"}, {"exit", "12"}}),
      got[0].steps);
  ASSERT_EQ(2u, got[0].commands.size());
  EXPECT_EQ((words{"qx", "a.b01", "-s", "sp x @y"}), got[0].commands[0].words);
  // The empty first line and the blank before the LF belong to the output and must survive.
  EXPECT_EQ("\none [QX]:402 \n", got[0].commands[0].output);
  EXPECT_EQ((words{"qx", "a.b01"}), got[0].commands[1].words);
  EXPECT_EQ("", got[0].commands[1].output);
  EXPECT_EQ(13, got[1].line);
  EXPECT_TRUE(got[1].steps.empty());
  ASSERT_EQ(1u, got[1].commands.size());
  EXPECT_EQ("two\n", got[1].commands[0].output);
}

TEST(MarkdownExamples, AFaultyExampleNamesItsLine) {
  // Each message is only the start of the expected text, line number included. Faults of the
  // marker or of the whole block name the marker's line, faults of a line inside the block name
  // that line.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"<!-- example -->\ntext\n", "line 1: no fenced code block follows"},
      {"<!-- example -->", "line 1: no fenced code block follows"},
      {"x\n<!-- example -->\n```\n$ qx\n",
       "line 2: the example's code block "
       "is never closed"},
      {"<!-- example -->\n```\nout\n```\n",
       "line 3: an example's block "
       "begins with a command"},
      {"<!-- example -->\n```\n```\n",
       "line 1: the example's code block "
       "holds no command"},
      {"<!-- example -->\n```\n$ qx \"a\n```\n",
       "line 3: a quote is left "
       "open"},
      {"<!-- example: file \"a -->\n```\n$ qx\n```\n",
       "line 1: a quote is left open"},
      {"<!-- example\n```\n$ qx\n```\n", "line 1: an example marker ends"},
      {"<!-- examples -->\n```\n$ qx\n```\n", "line 1: the steps follow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      marked_examples(c.text);
      // Reached only when nothing was thrown; it records the failure and lets the loop go on with
      // the next case.
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      // Position 0 means that the message starts with the expected text.
      EXPECT_EQ(0u, std::string(e.what()).find(c.message)) << e.what();
    }
  }
}

TEST(MarkdownExamples, CommandWordsAreSeparatedByBlanksOutsideQuotes) {
  // Covers a leading blank, a double blank, quotes in the middle of a word and an empty quoted
  // word at the end.
  EXPECT_EQ((words{"qx", "a b", "-s", ""}),
            command_words(" qx  a\" \"b -s \"\""));
  EXPECT_EQ(words{}, command_words("   "));
  EXPECT_THROW(command_words("qx \"a"), std::runtime_error);
}

}  // namespace
}  // namespace qx::testing
