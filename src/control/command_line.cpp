#include "control/command_line.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "common/range.h"
#include "files/char_classes.h"
#include "files/names.h"

namespace qx {
namespace {

// At most the program name, the file and 13 further words.
constexpr std::size_t max_arg_count = 15;

// Character i of an option word in lower case, NUL past its end.
char key_at(std::string_view word, std::size_t i) {
  if (i >= word.size()) return '\0';
  return ascii_lower(word[i]);
}

std::string cut(std::string_view value) {
  return std::string(value.substr(0, name_text_limit));
}

void choose_line_sep(settings& s, char which) {
  if (which == 'l') s.line_sep = "\n";
  if (which == 'c') s.line_sep = "\r\n";
}

// Reads a decimal number the way "%ld" does: blanks skipped, an optional
// sign, the digits up to the first non-digit. nullopt without a digit.
std::optional<std::int32_t> read_number(std::string_view text) {
  constexpr std::int64_t top = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t bottom = std::numeric_limits<std::int32_t>::min();
  std::size_t at = 0;
  while (at < text.size() && is_white_space(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-'))
    negative = text[at++] == '-';
  if (at == text.size() || text[at] < '0' || text[at] > '9')
    return std::nullopt;
  // The magnitude stops growing just past what 32 bits can hold.
  std::int64_t magnitude = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    if (magnitude <= top) magnitude = magnitude * 10 + (text[at] - '0');
  std::int64_t value = negative ? -magnitude : magnitude;
  if (value > top) return static_cast<std::int32_t>(top);
  if (value < bottom) return static_cast<std::int32_t>(bottom);
  return static_cast<std::int32_t>(value);
}

// The count of -p: decimal digits and nothing else, held at 1000 past
// what any set may have; 0 for any other word.
std::int32_t read_recovery_count(std::string_view text) {
  std::int32_t count = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    count = std::min(count * 10 + (c - '0'), 1000);
  }
  return count;
}

// The arguments still to be examined; an option takes its value from here.
struct word_stream {
  const std::vector<std::string>& args;
  std::size_t next;

  bool has_value() const { return next < args.size(); }
  std::string_view peek() const { return args[next]; }
  std::string_view take() { return args[next++]; }
};

void take_send_option(settings& s, std::string_view word, word_stream& words) {
  const char third = key_at(word, 2);
  if (third == '\0' || third == '2') {
    if (!words.has_value()) return;
    s.option_flags |= OPT_BIN | OPT_SEND;
    if (third == '2') s.option_flags |= OPT_SEND2;
    s.send_cmd = cut(words.take());
  } else if (third == 'f') {
    if (!words.has_value()) return;
    choose_line_sep(s, key_at(word, 3));
    s.option_flags |= OPT_BIN | OPT_SEND;
    s.send_cmd_file = cut(words.take());
  } else if (third == 'h') {
    s.option_flags |= OPT_SHELL;
  } else {
    s.option_flags |= OPT_SAMEDIR;
  }
}

// Only the characters that the option's row names are looked at; a key
// outside the table makes the word a numeric option.
void take_option(std::string_view word, word_stream& words,
                 command_line& result) {
  settings& s = result.settings;
  const char third = key_at(word, 2);
  switch (key_at(word, 1)) {
    case '+':
      s.option_flags |= OPT_PAD;
      break;
    case 'b':
      s.option_flags |= OPT_BIN;
      break;
    case 'd':
      if (third == 'p') s.option_flags |= OPT_NODATE | OPT_KEEP;
      choose_line_sep(s, third);
      break;
    case 'l':
      choose_line_sep(s, third);
      break;
    case 'n':
      if (third == 'd') s.option_flags |= OPT_NODATE;
      break;
    case 'o':
      s.new_format = false;
      break;
    case 'p':
      // -p N and -pr RANGE take the next word, as -r does; a -p without
      // one asks for no count it could have, a -pr without one, or with a
      // list that names no part, for no recovery part.
      if (third == 'r') {
        s.recovery_range = true;
        parse_range(result.recovery_wanted,
                    words.has_value() ? words.take() : std::string_view(),
                    range_rule::strict);
      } else if (third == '\0') {
        s.recovery_count =
            words.has_value() ? read_recovery_count(words.take()) : 0;
      }
      break;
    case 'q':
      s.quiet = true;
      break;
    case 'r':
      if (words.has_value()) {
        s.option_flags |= OPT_RANGE;
        parse_range(result.part_wanted, words.take());
      }
      break;
    case 's':
      take_send_option(s, word, words);
      break;
    case 't':
      s.option_flags |= OPT_SAMEDIR;
      break;
    case 'u':
      s.option_flags |= OPT_BIN;
      if (third != '2') s.option_flags |= OPT_UPLOAD_SINGLE;
      if (words.has_value() && !words.peek().starts_with('-'))
        s.upload_name = cut(words.take());
      break;
    case 'w':
      s.option_flags |= OPT_DOS83;
      break;
    default:
      if (auto n = read_number(word.substr(1))) result.split_param = *n;
      break;
  }
}

}  // namespace

command_line read_command_line(const std::vector<std::string>& args,
                               bool qx_g_defined) {
  command_line result;
  result.settings.lang_german = !qx_g_defined;
  parse_range(result.part_wanted, "1-");
  parse_range(result.recovery_wanted, "1-");
  if (args.size() <= 1) {
    result.usage = ending::no_arguments;
    return result;
  }
  if (args.size() > max_arg_count) {
    result.usage = ending::too_many_arguments;
    return result;
  }
  word_stream words{args, 2};
  while (words.has_value()) {
    std::string_view word = words.take();
    if (!word.starts_with('-')) {
      result.usage = ending::syntax_error;
      break;
    }
    take_option(word, words, result);
  }
  return result;
}

void usage_exit(reporter& report, ending usage) {
  if (usage == ending::too_many_arguments)
    report.show(note::too_many_arguments);
  if (usage == ending::syntax_error) report.show(note::syntax_error);
  report.end(usage);
}

}  // namespace qx
