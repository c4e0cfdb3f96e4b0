#include "files/command_line_words.h"

#include <algorithm>
#include <array>
#include <limits>

namespace qx {
namespace {

bool blank(char c) {
  return c == ' ' || c == '\t';
}

// A run of quotes among the arguments, with what decides how it reads.
struct quote_run {
  std::size_t backslashes;  // right in front of it
  std::size_t length;
  bool ends_word;  // followed by a blank or the end of the line

  // A folder's trailing backslash and its closing quote, "C:\out\", as
  // much as an escaped quote.
  bool may_close_folder() const {
    return backslashes % 2 == 1 && length == 1 && ends_word;
  }
};

std::vector<quote_run> quote_runs(std::string_view text) {
  std::vector<quote_run> runs;
  std::size_t backslashes = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '"') {
      backslashes = text[i] == '\\' ? backslashes + 1 : 0;
      ++i;
      continue;
    }
    std::size_t end = text.find_first_not_of('"', i);
    if (end == std::string_view::npos) end = text.size();
    runs.push_back(
        {backslashes, end - i, end == text.size() || blank(text[end])});
    backslashes = 0;
    i = end;
  }
  return runs;
}

// Reads a run the system's way: whether the quotes are open behind it,
// given whether they were open in front of it. With a word, the run's
// backslashes already in it, that word gets what the run writes: half the
// backslashes and, behind an odd number of them, a quote; then a quote for
// every third quote of the run counted with the one that opened.
bool read_run(const quote_run& run, bool open, std::string* word) {
  unsigned count = open ? 1 : 0;
  const std::size_t halved = run.backslashes / 2;
  if (run.backslashes % 2 == 0) {
    ++count;
    if (word) word->resize(word->size() - halved);
  } else if (word) {
    word->resize(word->size() - halved - 1);
    *word += '"';
  }
  for (std::size_t k = 1; k < run.length; ++k) {
    if (++count < 3) continue;
    count = 0;
    if (word) *word += '"';
  }
  return count == 1;
}

// For each run that may close a folder, whether it does when the quotes
// are open in front of it. The system's reading stands wherever it leaves
// the line's quotes balanced; where it would leave them open, the fewest
// such runs close them, the last ones first. Decided from the end of the
// line back, each run knowing the fewest closings the rest needs.
std::vector<bool> folder_closings(const std::vector<quote_run>& runs) {
  constexpr std::size_t never = std::numeric_limits<std::size_t>::max() / 2;
  std::vector<bool> closes(runs.size(), false);
  // The fewest closings that leave the quotes balanced at the end of the
  // line from where they are closed (index 0) or open (1).
  std::array<std::size_t, 2> needed{0, never};
  for (std::size_t r = runs.size(); r-- > 0;) {
    std::array<std::size_t, 2> before{};
    for (std::size_t open = 0; open < 2; ++open) {
      const bool after = read_run(runs[r], open == 1, nullptr);
      before[open] = needed[after];
      if (open == 1 && runs[r].may_close_folder()) {
        closes[r] = 1 + needed[0] < needed[after];
        if (closes[r]) before[open] = 1 + needed[0];
      }
    }
    needed = before;
  }
  return closes;
}

}  // namespace

std::vector<std::string> command_line_words(std::string_view line) {
  // The program's name ends at the next quote when it starts with one, else
  // at the first blank; nothing in it is escaped.
  std::vector<std::string> words;
  std::size_t end = 0;
  if (line.starts_with('"')) {
    end = line.find('"', 1);
    words.emplace_back(line.substr(1, end == line.npos ? end : end - 1));
    end = end == line.npos ? line.size() : end + 1;
  } else {
    end = std::min(line.find_first_of(" \t"), line.size());
    words.emplace_back(line.substr(0, end));
  }

  const std::string_view text = line.substr(end);
  const std::vector<quote_run> runs = quote_runs(text);
  const std::vector<bool> closes = folder_closings(runs);
  std::string word;
  bool in_word = false, open = false;
  std::size_t r = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (blank(c) && !open) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
      ++i;
      continue;
    }
    in_word = true;
    if (c != '"') {
      word += c;
      ++i;
      continue;
    }
    const quote_run& run = runs[r];
    if (open && run.may_close_folder() && closes[r]) {
      word.resize(word.size() - run.backslashes / 2);
      open = false;
    } else {
      open = read_run(run, open, &word);
    }
    i += run.length;
    ++r;
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

}  // namespace qx
