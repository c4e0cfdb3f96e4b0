/*
 * Scans Markdown text line by line for marked code blocks and turns each into setup steps,
 * commands and the output stated for them. marked_examples has the marker line parsed first, then
 * walks the fenced block below it, where a prompt line starts a new command and other lines join
 * the output of the latest one. Steps and commands are both split by command_words, which knows no
 * line numbers, so its callers catch its error and throw it again through fail with the line
 * added. Lines are views into the text, but the results hold their own strings.
 */
#include "support/markdown_examples.h"

#include <stdexcept>

namespace qx::testing {

namespace {

// Also matches longer words such as "<!-- examples"; marker_steps then refuses what is left over,
// so a misspelt marker is reported and not skipped.
constexpr std::string_view marker_start = "<!-- example";
constexpr std::string_view marker_end = "-->";
constexpr std::string_view fence = "```";
constexpr std::string_view prompt = "$ ";

[[noreturn]] void fail(int line, const std::string& what) {
  throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

bool starts_with(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// Takes off blanks only, not tabs or a CR; a text of nothing but blanks gives an empty view.
std::string_view trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// The lines of a text, without their LFs; a last line without one counts.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    // Without a further LF, end is npos and substr takes the whole rest. "a\n\nb" gives "a", ""
    // and "b", while "a\n" gives only "a".
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The steps of a marker line, "<!-- example: a b; c -->", each split into
// words; "<!-- example -->" has none.
std::vector<std::vector<std::string>> marker_steps(std::string_view line,
                                                   int number) {
  std::string_view body = trimmed(line);
  // The length is tested first: on a shorter line the subtractions here and below would wrap
  // around, and substr would throw std::out_of_range instead of the error with its line.
  if (body.size() < marker_start.size() + marker_end.size() ||
      body.substr(body.size() - marker_end.size()) != marker_end)
    fail(number, "an example marker ends in \"-->\" on its own line");
  body = body.substr(marker_start.size(),
                     body.size() - marker_start.size() - marker_end.size());
  body = trimmed(body);
  std::vector<std::vector<std::string>> steps;
  if (body.empty()) return steps;
  if (body.front() != ':') fail(number, "the steps follow \"example:\"");
  body.remove_prefix(1);
  while (!body.empty()) {
    // The semicolon is looked for before quotes are, so one inside quotes ends the step too and
    // leaves its quote open.
    std::size_t end = body.find(';');
    std::vector<std::string> words;
    try {
      words = command_words(body.substr(0, end));
    } catch (const std::runtime_error& e) {
      fail(number, e.what());
    }
    // Empty steps are dropped, so "a;;b;" gives two.
    if (!words.empty()) steps.push_back(std::move(words));
    if (end == std::string_view::npos) break;
    body.remove_prefix(end + 1);
  }
  return steps;
}

}  // namespace

std::vector<std::string> command_words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  // in_word is kept apart from word so that a pair of quotes with nothing between them still gives
  // an empty word. Quotes may also open within a word: a" "b is one word of three characters.
  bool in_word = false, quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (c == ' ' && !quoted) {
      if (in_word) words.push_back(std::move(word));
      // A string that was moved from has an unspecified value, so it is cleared before the next
      // word.
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (quoted) throw std::runtime_error("a quote is left open");
  if (in_word) words.push_back(std::move(word));
  return words;
}

std::vector<markdown_example> marked_examples(std::string_view text) {
  std::vector<std::string_view> lines = lines_of(text);
  std::vector<markdown_example> examples;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    // The marker may be indented, but the fences and prompts below must start at the first column.
    if (!starts_with(trimmed(lines[at]), marker_start)) continue;
    markdown_example example;
    example.line = static_cast<int>(at + 1);
    example.steps = marker_steps(lines[at], example.line);
    if (at + 1 >= lines.size() || !starts_with(lines[at + 1], fence))
      fail(example.line, "no fenced code block follows the example marker");
    // The opening fence is at + 1, so the block's text begins at at + 2.
    std::size_t inside = at + 2;
    for (; inside < lines.size() && !starts_with(lines[inside], fence);
         ++inside) {
      std::string_view line = lines[inside];
      if (starts_with(line, prompt)) {
        example_command command;
        try {
          command.words = command_words(line.substr(prompt.size()));
        } catch (const std::runtime_error& e) {
          fail(static_cast<int>(inside + 1), e.what());
        }
        if (command.words.empty())
          fail(static_cast<int>(inside + 1), "a prompt without a command");
        example.commands.push_back(std::move(command));
      } else if (example.commands.empty()) {
        fail(static_cast<int>(inside + 1),
             "an example's block begins with a command (\"$ \")");
      } else {
        // Puts back the LF that lines_of took off, for the last line of an output too.
        example.commands.back().output.append(line).push_back('\n');
      }
    }
    if (inside >= lines.size())
      fail(example.line, "the example's code block is never closed");
    if (example.commands.empty())
      fail(example.line, "the example's code block holds no command");
    examples.push_back(std::move(example));
    // Goes on after the closing fence, so a marker shown inside a block is not taken for one.
    at = inside;
  }
  return examples;
}

}  // namespace qx::testing
