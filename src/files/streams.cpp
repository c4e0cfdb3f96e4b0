#include "files/streams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#if defined(_WIN32)
#include <malloc.h>
#endif

namespace qx {
namespace {
constexpr std::size_t page_size = 4096;

// Copies a block with plain vector moves. The library's memcpy takes large
// blocks with "rep movsb", which some processors run at a fraction of the
// speed when source and destination are not aligned alike, as a part's
// data almost never is behind a header of its own length.
// (ThreadSanitizer cannot run the clone resolver, which the loader calls
// before the sanitizer is set up, and Windows' executables have no
// resolver of the kind at all.)
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && !defined(_WIN32)
__attribute__((target_clones("avx2", "default")))
#endif
void copy_bytes(std::uint8_t* dest, const std::uint8_t* src, std::size_t n) {
  constexpr std::size_t chunk = 64;
  while (n >= chunk) {
    std::memcpy(dest, src, chunk);
    dest += chunk;
    src += chunk;
    n -= chunk;
  }
  std::memcpy(dest, src, n);
}

}  // namespace

namespace {

// Windows' C library has no aligned_alloc; its own pair frees what it
// allocates.
void* allocate_pages(std::size_t size) {
  std::size_t rounded = (size + page_size - 1) / page_size * page_size;
#if defined(_WIN32)
  return ::_aligned_malloc(rounded, page_size);
#else
  return std::aligned_alloc(page_size, rounded);
#endif
}

}  // namespace

std::int64_t read_fully(file& f, std::int64_t offset, void* data,
                        std::size_t n) {
  auto* to = static_cast<std::uint8_t*>(data);
  std::size_t got = 0;
  while (got < n) {
    const std::int64_t read =
        f.read_at(offset + static_cast<std::int64_t>(got), to + got, n - got);
    if (read < 0) return -1;
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  return static_cast<std::int64_t>(got);
}

page_buffer::page_buffer(std::size_t size)
    : data_(static_cast<std::uint8_t*>(allocate_pages(size))), size_(size) {
  if (!data_) throw std::bad_alloc();
}

void page_buffer::release::operator()(std::uint8_t* p) const {
#if defined(_WIN32)
  ::_aligned_free(p);
#else
  std::free(p);
#endif
}

bool input_stream::refill() {
  if (failed_) return false;
  std::int64_t got = file_.read_at(file_pos_, buffer_.data(), buffer_.size());
  if (got < 0) failed_ = true;
  if (got <= 0) return false;
  pos_ = 0;
  end_ = static_cast<std::size_t>(got);
  file_pos_ += got;
  return true;
}

std::span<const std::uint8_t> input_stream::next_block(std::size_t max) {
  if (pos_ == end_ && !refill()) return {};
  std::size_t n = std::min(max, end_ - pos_);
  std::span<const std::uint8_t> block(buffer_.data() + pos_, n);
  pos_ += n;
  return block;
}

std::size_t input_stream::read(void* out, std::size_t n) {
  auto* dest = static_cast<std::uint8_t*>(out);
  std::size_t done = 0;
  while (done < n) {
    std::span<const std::uint8_t> block = next_block(n - done);
    if (block.empty()) break;
    std::memcpy(dest + done, block.data(), block.size());
    done += block.size();
  }
  return done;
}

bool input_stream::seek(std::int64_t offset) {
  if (failed_) return false;
  // A target inside the buffer needs no system call.
  std::int64_t buffer_start = file_pos_ - static_cast<std::int64_t>(end_);
  if (offset >= buffer_start && offset <= file_pos_) {
    pos_ = static_cast<std::size_t>(offset - buffer_start);
    return true;
  }
  pos_ = end_ = 0;
  file_pos_ = offset;
  return true;
}

void output_stream::write(const void* data, std::size_t n) {
  // Every byte goes through the buffer, and the buffer reaches the file
  // only whole, at offsets that are multiples of its size: the kernel takes
  // whole aligned pages at full speed, while a block that stands at another
  // offset in the file than in memory costs it twice the time.
  write_with({static_cast<const std::uint8_t*>(data), n}, copy_bytes);
}

void output_stream::patch(std::int64_t offset, const void* data,
                          std::size_t n) {
  if (failed_) return;
  auto* p = static_cast<const std::uint8_t*>(data);
  // The part of the field still in the buffer is changed there, the rest
  // in the file.
  std::int64_t end = offset + static_cast<std::int64_t>(n);
  if (end > file_pos_) {
    std::int64_t from = std::max(offset, file_pos_);
    std::memcpy(buffer_.data() + (from - file_pos_), p + (from - offset),
                static_cast<std::size_t>(end - from));
  }
  if (offset < file_pos_) {
    std::size_t in_file =
        static_cast<std::size_t>(std::min(end, file_pos_) - offset);
    if (!file_.write_at(offset, p, in_file)) failed_ = true;
  }
}

bool output_stream::flush() {
  if (failed_) return false;
  if (used_ > skip_) {
    const std::uint8_t* from = buffer_.data() + skip_;
    const std::size_t n = used_ - skip_;
    if (!(by_offset_
              ? file_.write_at(file_pos_ + static_cast<std::int64_t>(skip_),
                               from, n)
              : file_.write(from, n))) {
      failed_ = true;
      return false;
    }
    file_pos_ += static_cast<std::int64_t>(used_);
    used_ = skip_ = 0;
  }
  return true;
}

}  // namespace qx
