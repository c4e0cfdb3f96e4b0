#include "common/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/reporter.h"

namespace qx {
namespace {

constexpr std::int64_t kib = 1024;

// A progress line on a terminal that is a string, timed by a clock the test
// sets.
struct shown_line {
  std::ostringstream terminal;
  std::int64_t now = 5000;
  progress_line line;

  explicit shown_line(bool shared_with_console = false, bool german = false) {
    line.show_on({terminal, [this] { return now; }, shared_with_console},
                 german);
  }
  // What the terminal got since the last look.
  std::string taken() {
    std::string bytes = terminal.str();
    terminal.str("");
    return bytes;
  }
};

TEST(ProgressLine, NothingInTheRunsFirstSecondThenAFewTimesASecond) {
  struct {
    std::int64_t later_ms;  // than the step before
    std::int64_t bytes;
    std::string drawn;
  } steps[] = {
      {999, 100 * kib, ""},
      {1, 100 * kib, "\rSplitting: 200.0 KiB of 400.0 KiB (50%), 200.0 KiB/s"},
      // Not again within a quarter second, however many blocks pass.
      {249, 50 * kib, ""},
      {1, 50 * kib, "\rSplitting: 300.0 KiB of 400.0 KiB (75%), 240.0 KiB/s"},
  };
  shown_line t;
  t.line.begin(progress_stage::splitting, 400 * kib);
  for (const auto& step : steps) {
    t.now += step.later_ms;
    t.line.advance(step.bytes);
    EXPECT_EQ(step.drawn, t.taken()) << t.now;
  }
}

TEST(ProgressLine, AShorterLineCoversTheLongerOneAndClearingLeavesNothing) {
  shown_line t(false, true);
  t.now += 1000;
  t.line.begin(progress_stage::recovery_parts, 4 * kib);
  t.line.advance(kib);
  const std::string first =
      "Wiederherstellungsteile: 1,0 KiB von 4,0 KiB (25 %)";
  EXPECT_EQ("\r" + first, t.taken());
  t.now += 250;
  t.line.begin(progress_stage::checking, 0);
  t.line.advance(100);
  const std::string second = "Pruefe Teile: 100 B";
  EXPECT_EQ("\r" + second + std::string(first.size() - second.size(), ' '),
            t.taken());
  t.line.clear();
  EXPECT_EQ("\r" + std::string(second.size(), ' ') + "\r", t.taken());
  // Cleared twice, or never shown: nothing to take away.
  t.line.clear();
  EXPECT_EQ("", t.taken());
  // The next count that is due draws it again.
  t.line.advance(100);
  EXPECT_EQ("", t.taken());
  t.now += 250;
  t.line.advance(100);
  EXPECT_EQ("\rPruefe Teile: 300 B, 1,1 KiB/s", t.taken());
}

TEST(ProgressLine, KeepsOffALineAMessageLeftOpenOnTheSameTerminal) {
  for (bool shared : {false, true}) {
    shown_line t(shared);
    t.now += 1000;
    t.line.begin(progress_stage::checking, 0);
    t.line.console_left(true);
    t.line.advance(10);
    // Standard output elsewhere: the terminal's line is the line's own.
    EXPECT_EQ(std::string(shared ? "\n" : "") + "\rChecking parts: 10 B",
              t.taken());
    // Redrawn and drawn again once cleared, on that line.
    t.now += 250;
    t.line.advance(10);
    EXPECT_EQ("\rChecking parts: 20 B, 80 B/s", t.taken());
    t.line.clear();
    t.taken();
    t.now += 250;
    t.line.advance(10);
    EXPECT_EQ("\rChecking parts: 30 B, 60 B/s", t.taken());
  }
}

TEST(ProgressLine, NotShownDoesNothing) {
  progress_line line;
  line.begin(progress_stage::splitting, 10);
  line.advance(10);
  line.console_left(true);
  line.clear();
  SUCCEED();
}

// Each message takes the line off the terminal first, and what it leaves
// open keeps the next drawing off its line.
TEST(ProgressLine, TheReporterClearsItBeforeEveryMessage) {
  shown_line t(true);
  std::ostringstream console;
  reporter report(console, &t.line);
  report.set_mode({false, false, false});
  t.now += 1000;
  t.line.begin(progress_stage::splitting, 0);
  t.line.advance(10);
  const std::string first = "Splitting: 10 B";
  EXPECT_EQ("\r" + first, t.taken());
  report.show(note::only_selected_parts);  // "\nCreating only specified
                                           // parts.", no line break
  EXPECT_EQ("\r" + std::string(first.size(), ' ') + "\r", t.taken());
  EXPECT_EQ("\nCreating only specified parts.", console.str());
  t.now += 250;
  t.line.advance(10);
  const std::string second = "Splitting: 20 B, 80 B/s";
  EXPECT_EQ("\n\r" + second, t.taken());
  report.show(note::done);  // "\n\nDone.\n"
  EXPECT_EQ("\r" + std::string(second.size(), ' ') + "\r", t.taken());
  t.now += 250;
  t.line.advance(10);
  EXPECT_EQ("\rSplitting: 30 B, 60 B/s", t.taken());
}

}  // namespace
}  // namespace qx
