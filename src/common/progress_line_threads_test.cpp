#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/progress_line.h"

namespace qx {
namespace {

// Threads that count their blocks at once: every byte is counted, the line
// is drawn by one of them at a time, each drawing whole, and the counts
// drawn never go back.
TEST(ProgressLineThreads, CountsEveryThreadsBytesAndDrawsOneAtATime) {
  constexpr int threads = 4;
  constexpr int blocks = 250;  // of one byte: 1000 bytes in all
  std::ostringstream terminal;
  // Each reading of the clock is 4 ms later: a few dozen drawings.
  std::atomic<std::int64_t> now{0};
  progress_line line;
  line.show_on({terminal, [&] { return now.fetch_add(4); }}, false);
  line.begin(progress_stage::rebuilding, std::int64_t{threads} * blocks);
  {
    std::vector<std::jthread> counting;
    for (int t = 0; t < threads; ++t)
      counting.emplace_back([&] {
        for (int b = 0; b < blocks; ++b) line.advance(1);
      });
  }
  now += progress_line::redraw_after_ms;
  line.advance(0);
  line.clear();

  // Drawings, each behind a carriage return, the last the clear's blanks
  // followed by one more.
  const std::string shown = terminal.str();
  ASSERT_GE(shown.size(), 2u);
  ASSERT_EQ('\r', shown.front());
  ASSERT_EQ('\r', shown.back());
  std::vector<std::string> drawings;
  for (std::size_t at = 1; at < shown.size();) {
    const std::size_t next = shown.find('\r', at);
    drawings.push_back(shown.substr(at, next - at));
    at = next + 1;
  }
  ASSERT_GE(drawings.size(), 3u);
  const std::string blanks = drawings.back();
  drawings.pop_back();
  // A drawing shorter than the one before is padded with blanks.
  const std::string& last = drawings.back();
  EXPECT_EQ(std::string(last.find_last_not_of(' ') + 1, ' '), blanks);
  EXPECT_EQ(0u, last.find("Rebuilding lost parts: 1000 B of 1000 B (100%), "))
      << last;
  long before = 0;
  for (const std::string& d : drawings) {
    const std::string head = "Rebuilding lost parts: ";
    ASSERT_EQ(0u, d.find(head)) << d;
    const long done = std::stol(d.substr(head.size()));
    EXPECT_LE(before, done) << d;
    before = done;
  }
}

}  // namespace
}  // namespace qx
