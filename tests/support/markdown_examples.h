#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qx::testing {

/// A command of an example and what the document says that it prints.
struct example_command {
  std::vector<std::string> words;  // the program and its arguments
  std::string output;              // every byte, each line ending in LF
};

/// A fenced code block of a Markdown text that the line before it marks as
/// an example, by an HTML comment that renders as nothing:
///
///   <!-- example: file test.exe 100000; qx test.exe -q; exit 12 -->
///   ```console
///   $ qx test.b01
///   what it prints, byte for byte, up to the next "$ " line or the fence
///   ```
///
/// The marker's steps, separated by ";", say how the folder the commands
/// run in is set up; what each means is up to the reader of the example.
struct markdown_example {
  int line;  // the marker's, counted from 1
  std::vector<std::vector<std::string>> steps;
  std::vector<example_command> commands;
};

/// The examples of a Markdown text, in their order. A marker that no fenced
/// block follows, a block that holds no command or text before its first
/// one, a block left open, and words with an open quote throw
/// std::runtime_error naming the line.
std::vector<markdown_example> marked_examples(std::string_view text);

/// The words of a command line: blanks separate them, and double quotes,
/// which are taken off, hold blanks within a word.
std::vector<std::string> command_words(std::string_view line);

}  // namespace qx::testing
