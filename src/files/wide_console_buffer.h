#pragma once

#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

namespace qx {

/// A stream buffer that takes the run's UTF-8 text and hands it on as
/// UTF-16, as a Windows console takes text whatever its code page: in whole
/// characters (a sequence cut by a write waits for its other bytes), a
/// byte that belongs to no well-formed sequence as U+FFFD. It hands on
/// what it holds when the stream is flushed and whenever it holds a few
/// KiB.
class wide_console_buffer : public std::streambuf {
 public:
  /// Shows one piece of text; false when it cannot.
  using writer = std::function<bool(std::u16string_view)>;

  explicit wide_console_buffer(writer write) : write_(std::move(write)) {}
  ~wide_console_buffer() override;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool take(std::string_view bytes);
  bool hand_on_whole_characters();
  // Hands on the first end bytes held.
  bool hand_on(std::size_t end);

  writer write_;
  std::string pending_;
};

}  // namespace qx
