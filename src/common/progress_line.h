#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>

#include "common/progress_text.h"

namespace qx {

/// Milliseconds of a steady clock, now. Injected so that tests can set it.
using steady_clock_function = std::function<std::int64_t()>;

/// Where a progress line can be shown: standard error, when it is a
/// terminal, with the clock it is timed by.
struct progress_terminal {
  std::ostream& out;
  steady_clock_function clock;
  /// Standard output is a terminal as well, taken for the same one: the
  /// line then keeps off a line a message has left open.
  bool shared_with_console = false;
};

/// The one line on the terminal that tells a long run's stage, the bytes
/// done of its total and the rate. Nothing shows in the run's first second,
/// then it is drawn again at most a few times a second, at the block
/// boundaries where the work counts its bytes, and cleared before each
/// message. Until show_on is called it does nothing at all: the state of
/// tests, of a standard error that is no terminal, of -q and -sh.
class progress_line {
 public:
  progress_line() = default;
  progress_line(const progress_line&) = delete;
  progress_line& operator=(const progress_line&) = delete;

  /// The run's first second begins now; the line is shown on terminal, in
  /// German or English. Called once, before any thread counts bytes.
  void show_on(const progress_terminal& terminal, bool german);

  /// A stage begins with total bytes to go (0: not known). Not while
  /// threads count bytes.
  void begin(progress_stage stage, std::int64_t total);

  /// Counts bytes done, from any thread, at the end of a block; draws the
  /// line when it is due, unless another thread draws it at that moment.
  void advance(std::int64_t bytes);

  /// Takes the line off the terminal, leaving the cursor where it began.
  /// The next count that is due draws it again.
  void clear();

  /// What the message just printed on standard output left: a line open
  /// (text behind the last line break) or not.
  void console_left(bool line_open);

  /// How long the line waits after the run begins, and between drawings.
  static constexpr std::int64_t first_after_ms = 1000;
  static constexpr std::int64_t redraw_after_ms = 250;

 private:
  void draw(std::int64_t now);

  std::optional<progress_terminal> terminal_;
  bool german_ = true;
  std::atomic<std::int64_t> done_{0};
  std::atomic<std::int64_t> due_{0};  // when the line may be drawn next

  std::mutex mutex_;  // the terminal and what follows
  progress_stage stage_ = progress_stage::splitting;
  bool begun_ = false;
  std::int64_t total_ = 0;
  std::int64_t stage_start_ = 0;
  std::size_t shown_ = 0;  // characters on the terminal now
  bool console_open_ = false;
};

}  // namespace qx
