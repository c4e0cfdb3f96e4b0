/*
 * Draws, redraws and wipes one progress line on a terminal, fed by byte counts that may come from
 * several threads. show_on must come first, as the other public methods return at once without a
 * terminal; begin then sets the stage, and advance counts bytes and draws when the time is due.
 * The counter and the due time are atomic so that counting needs no lock, while the mutex guards
 * the drawing state.
 */
#include "common/progress_line.h"

#include <string>

namespace qx {

void progress_line::show_on(const progress_terminal& terminal, bool german) {
  std::lock_guard lock(mutex_);
  terminal_.emplace(terminal);
  german_ = german;
  due_.store(terminal_->clock() + first_after_ms, std::memory_order_relaxed);
}

void progress_line::begin(progress_stage stage, std::int64_t total) {
  if (!terminal_) return;
  std::lock_guard lock(mutex_);
  stage_ = stage;
  begun_ = true;
  total_ = total;
  stage_start_ = terminal_->clock();
  done_.store(0, std::memory_order_relaxed);
}

void progress_line::advance(std::int64_t bytes) {
  if (!terminal_) return;
  // Counted before the checks below, so bytes are kept even when this call draws nothing.
  done_.fetch_add(bytes, std::memory_order_relaxed);
  const std::int64_t now = terminal_->clock();
  if (now < due_.load(std::memory_order_relaxed)) return;
  // A thread that finds another drawing goes on with its work.
  std::unique_lock lock(mutex_, std::try_to_lock);
  // The due time is read again under the lock, as another thread may have drawn since the first
  // look: with now at 6000 and due_ moved on to 6250, this thread leaves.
  if (!lock.owns_lock() || now < due_.load(std::memory_order_relaxed)) return;
  draw(now);
  due_.store(now + redraw_after_ms, std::memory_order_relaxed);
}

void progress_line::draw(std::int64_t now) {
  if (!begun_) return;
  const std::string text =
      progress_text({stage_, done_.load(std::memory_order_relaxed), total_,
                     now - stage_start_},
                    german_);
  std::string bytes;
  // Behind a message's open line the line takes a line of its own, so
  // that clearing it leaves the message's words standing.
  if (shown_ == 0 && console_open_ && terminal_->shared_with_console) {
    bytes += '\n';
    console_open_ = false;
  }
  bytes += '\r';
  bytes += text;
  // Blanks cover the tail of a longer line before: 50 characters shown and 20 new ones need 30
  // blanks.
  if (text.size() < shown_) bytes.append(shown_ - text.size(), ' ');
  shown_ = text.size();
  terminal_->out.write(bytes.data(),
                       static_cast<std::streamsize>(bytes.size()));
  terminal_->out.flush();
}

void progress_line::clear() {
  if (!terminal_) return;
  std::lock_guard lock(mutex_);
  if (shown_ == 0) return;
  // The second carriage return puts the cursor back at the start, so that the next text overwrites
  // the blanks.
  std::string bytes = "\r" + std::string(shown_, ' ') + "\r";
  shown_ = 0;
  terminal_->out.write(bytes.data(),
                       static_cast<std::streamsize>(bytes.size()));
  terminal_->out.flush();
}

void progress_line::console_left(bool line_open) {
  if (!terminal_) return;
  std::lock_guard lock(mutex_);
  console_open_ = line_open;
}

}  // namespace qx
