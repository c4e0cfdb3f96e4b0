#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "files/file_system.h"

namespace qx {

/// The size of the stream buffers (256 KiB), and of the blocks that are
/// copied and folded into checksums in one go: a block of it stays in a
/// core's cache from the read through the checksums to the write.
inline constexpr std::size_t stream_buffer_size = 1 << 18;

/// A heap block aligned to a page: the kernel copies into and out of such
/// buffers at full speed, where a misaligned one can halve it.
class page_buffer {
 public:
  explicit page_buffer(std::size_t size);
  std::uint8_t* data() { return data_.get(); }
  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  struct release {
    void operator()(std::uint8_t* p) const;
  };
  std::unique_ptr<std::uint8_t[], release> data_;
  std::size_t size_;
};

/// Reads n bytes at offset of f into data, as many reads as it takes:
/// fewer only where the file ends first. The count read, -1 when a read
/// fails.
std::int64_t read_fully(file& f, std::int64_t offset, void* data,
                        std::size_t n);

/// Reads a file through one large buffer, onwards from the start or from
/// where seek put it. The buffer is filled by reads at the stream's own
/// offset, so several streams can read one file at once. A read error is
/// sticky: from then on the stream yields nothing and failed() is true.
class input_stream {
 public:
  /// Reads through buffer, which the caller keeps for as long as the stream
  /// lives (one buffer can serve one stream after another).
  input_stream(file& f, page_buffer& buffer) : file_(f), buffer_(buffer) {}

  /// The next byte, or -1 at the end of the file or after an error.
  int get() {
    if (pos_ == end_ && !refill()) return -1;
    return buffer_.data()[pos_++];
  }

  /// The next up to max bytes, straight from the buffer; empty at the end of
  /// the file or after an error. Valid until the next call on the stream.
  std::span<const std::uint8_t> next_block(std::size_t max);

  /// Reads up to n bytes into out; fewer only at the end or on an error.
  std::size_t read(void* out, std::size_t n);

  /// Moves to offset bytes from the start of the file.
  bool seek(std::int64_t offset);

  /// Offset of the next byte to be read.
  std::int64_t position() const {
    return file_pos_ - static_cast<std::int64_t>(end_ - pos_);
  }
  bool failed() const { return failed_; }

 private:
  bool refill();

  file& file_;
  page_buffer& buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::int64_t file_pos_ = 0;  // file offset just past the buffered bytes
  bool failed_ = false;
};

/// Writes a file through a buffer: every byte is copied into it, and the
/// file gets the buffer when it is full and on flush. A write error is
/// sticky: later writes are dropped and failed() is true.
class output_stream {
 public:
  /// Writes through buffer, which the caller keeps for as long as the
  /// stream lives.
  output_stream(file& f, page_buffer& buffer) : file_(f), buffer_(buffer) {}
  /// Writes through buffer from offset at on, by offset, so that several
  /// streams can each write their own stretch of one file at once. The
  /// buffer stands at at's place within a page, as the kernel copies whole
  /// aligned pages fastest: its first skip bytes are not written.
  output_stream(file& f, page_buffer& buffer, std::int64_t at)
      : file_(f),
        buffer_(buffer),
        used_(static_cast<std::size_t>(at % 4096)),
        file_pos_(at - at % 4096),
        skip_(used_),
        by_offset_(true) {}

  void write(const void* data, std::size_t n);

  /// Writes a block through copy(dest, src, n), which copies each piece
  /// into the buffer and may fold it into checksums on the way.
  template <typename Copy>
  void write_with(std::span<const std::uint8_t> block, Copy&& copy) {
    const std::uint8_t* p = block.data();
    std::size_t n = block.size();
    while (n > 0 && !failed_) {
      std::size_t take = std::min(buffer_.size() - used_, n);
      copy(buffer_.data() + used_, p, take);
      used_ += take;
      p += take;
      n -= take;
      if (used_ == buffer_.size()) flush();
    }
  }
  void write(std::string_view text) { write(text.data(), text.size()); }
  void write(std::span<const std::uint8_t> block) {
    write(block.data(), block.size());
  }

  /// Overwrites n bytes written before at offset (a field filled in late).
  void patch(std::int64_t offset, const void* data, std::size_t n);

  /// Offset at which the next byte will be written.
  std::int64_t position() const {
    return file_pos_ + static_cast<std::int64_t>(used_);
  }

  /// How many bytes from the start the file has been handed so far.
  std::int64_t handed() const { return file_pos_; }

  /// Hands the buffered bytes to the file; false once any write failed.
  bool flush();
  bool failed() const { return failed_; }

 private:
  file& file_;
  page_buffer& buffer_;
  std::size_t used_ = 0;
  std::int64_t file_pos_ = 0;  // file offset of buffer_[0]
  std::size_t skip_ = 0;       // bytes in front of buffer_ not to write
  bool by_offset_ = false;     // written with write_at from file_pos_
  bool failed_ = false;
};

}  // namespace qx
