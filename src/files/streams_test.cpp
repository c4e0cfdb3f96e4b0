/*
 * Checks reading and writing through files in a scratch directory: read_fully over a file that
 * gives short reads, and the buffered output and input streams over a page_buffer. Expected values
 * come from an in-memory copy of the same bytes, so a lost, repeated or shifted piece shows up as
 * a difference. The output test patches earlier bytes and must flush before it reads the file
 * back.
 */
#include "files/streams.h"

#include <gtest/gtest.h>

#include <string>

#include "files/native_file_system.h"
#include "support/forwarding_file_system.h"
#include "support/scratch_dir.h"

namespace qx {
namespace {

using testing::read_file;
using testing::scratch_dir;
using testing::write_file;

// The i / 251 term breaks the 256-byte cycle of i * 7, so pages differ: byte 0 is 0, but byte 4096
// is 16 (28672 + 16, modulo 256). A stream that repeats or swaps a page is caught.
std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
  return s;
}

// A file that hands out at most 3 bytes a read, and fails reads that
// reach past fail_from.
class trickling_file : public testing::forwarding_file {
 public:
  trickling_file(std::unique_ptr<file> inner, std::int64_t fail_from)
      : forwarding_file(std::move(inner)), fail_from_(fail_from) {}
  std::int64_t read_at(std::int64_t offset, void* data,
                       std::size_t n) override {
    // The check uses the shortened length, not n: with fail_from 8, a read of 10 at 0 ends at 3
    // and passes, while one at 6 would end at 9 and fails.
    if (offset + static_cast<std::int64_t>(std::min<std::size_t>(n, 3)) >
        fail_from_)
      return -1;
    return forwarding_file::read_at(offset, data, std::min<std::size_t>(n, 3));
  }

 private:
  std::int64_t fail_from_;
};

TEST(ReadFully, TakesAsManyReadsAsItNeeds) {
  scratch_dir dir;
  native_file_system files;
  write_file("in", "0123456789");
  struct {
    std::int64_t offset;
    std::size_t n;
    std::int64_t fail_from;
    std::int64_t want;
    std::string bytes;
  } cases[] = {
      {0, 10, 100, 10, "0123456789"},
      {2, 5, 100, 5, "23456"},
      {6, 10, 100, 4, "6789"},
      {10, 4, 100, 0, ""},
      {20, 4, 100, 0, ""},
      {0, 0, 100, 0, ""},
      {0, 10, 8, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    trickling_file f(files.open_read("in"), c.fail_from);
    std::string got(c.n, '\0');
    EXPECT_EQ(c.want, read_fully(f, c.offset, got.data(), c.n));
    // After a failure there is no count to compare by, and -1 cast to size_t would select the
    // whole buffer.
    if (c.want >= 0) {
      EXPECT_EQ(c.bytes, got.substr(0, static_cast<std::size_t>(c.want)));
    }
  }
}

TEST(OutputStream, BlocksOfAnySizeAndLatePatches) {
  scratch_dir dir;
  native_file_system files;
  const std::string bytes = pattern(300000);
  // Pieces that straddle the 4096-byte buffer in every way.
  const std::size_t cuts[] = {0, 1, 17, 4095, 4096, 4097, 8200, 100000, 300000};
  std::unique_ptr<file> f = files.create("out");
  ASSERT_TRUE(f);
  page_buffer buffer(4096);
  output_stream out(*f, buffer);
  for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
    out.write(bytes.substr(cuts[i], cuts[i + 1] - cuts[i]));
    // The position counts bytes still waiting in the buffer too, so it matches the cut before any
    // flush.
    EXPECT_EQ(static_cast<std::int64_t>(cuts[i + 1]), out.position());
  }
  // Fields in the file, in the buffer, and across the two.
  std::string expected = bytes;
  for (std::int64_t at : {2, 4094, 299998, 299990}) {
    out.patch(at, "PQ", 2);
    expected.replace(static_cast<std::size_t>(at), 2, "PQ");
  }
  // Without this the tail still in the buffer would be missing from the file read back below.
  EXPECT_TRUE(out.flush());
  EXPECT_FALSE(out.failed());
  EXPECT_TRUE(f->close());
  EXPECT_EQ(expected, read_file("out"));
}

TEST(InputStream, BytesBlocksAndSeeks) {
  scratch_dir dir;
  native_file_system files;
  const std::string bytes = pattern(20000);
  write_file("in", bytes);
  std::unique_ptr<file> f = files.open_read("in");
  ASSERT_TRUE(f);
  page_buffer buffer(4096);
  input_stream in(*f, buffer);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), in.get());
  std::span<const std::uint8_t> block = in.next_block(10000);
  EXPECT_EQ(4095u, block.size());  // what is left in the buffer
  EXPECT_EQ(bytes.substr(1, 4095), std::string(block.begin(), block.end()));
  // Only 10 of the 20000 bytes lie beyond this offset, so the 16-byte read comes back short.
  EXPECT_TRUE(in.seek(19990));
  char tail[16];
  EXPECT_EQ(10u, in.read(tail, sizeof tail));
  EXPECT_EQ(bytes.substr(19990), std::string(tail, 10));
  EXPECT_EQ(-1, in.get());
  // Having met the end must not stick: a seek back makes get deliver bytes again, and failed stays
  // false.
  EXPECT_TRUE(in.seek(3));
  EXPECT_EQ(static_cast<unsigned char>(bytes[3]), in.get());
  EXPECT_EQ(4, in.position());
  EXPECT_FALSE(in.failed());
}

}  // namespace
}  // namespace qx
