/*
 * Tests how the reading of a header text stops, through a memory file and a real input stream.
 * Each case gives the bytes already held and the bytes to read, and checks the reason for
 * stopping, the stored text, the CRC-16 and the next byte in the stream.
 */
#include "format/header_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "arith/crc.h"
#include "format/part_file.h"
#include "support/memory_file_system.h"

namespace qx {
namespace {

using namespace std::string_literals;

struct read_text {
  header_text_end end;
  std::string text;
  std::uint16_t acc;
  int next;  // the byte behind what was read
};

read_text read_all(const std::string& bytes, const std::string& start) {
  auto content = std::make_shared<testing::memory_content>();
  content->data.assign(bytes.begin(), bytes.end());
  testing::memory_file f(content, false);
  page_buffer buffer(5);
  input_stream in(f, buffer);
  read_text r{header_text_end::nul, start, 0, 0};
  // Bytes held from the start count as already folded in, just as read_part_header does with its
  // ">Q".
  r.acc = crc16_fold(0, start.data(), start.size());
  r.end = read_header_text(in, r.text, r.acc);
  // This read must follow read_header_text: it shows that exactly the stopping byte was consumed
  // and nothing behind it. At the end of the file it gives -1.
  r.next = in.get();
  return r;
}

std::uint16_t crc_of(const std::string& bytes) {
  return crc16_fold(0, bytes.data(), bytes.size());
}

TEST(HeaderText, StopsAtTheNulTheEndOrAFullBuffer) {
  const std::size_t room = part_header_buffer - 1;  // the NUL takes the last
  const std::string fits(room, 't');
  struct {
    const char* what;
    std::string start;
    std::string bytes;
    header_text_end end;
    std::size_t stored;
    // One more than stored when a NUL or a refused byte ended the reading: "ab", NUL, "cd" stores
    // 2, folds 3 and leaves 'c' next.
    std::size_t folded;  // bytes of start and bytes folded into the CRC-16
    int next;
  } cases[] = {
      {"a NUL", "", "ab\0cd"s, header_text_end::nul, 2, 3, 'c'},
      {"a NUL behind given bytes", ">Q", "X<\0Z"s, header_text_end::nul, 4, 5,
       'Z'},
      {"the end", "", "abc", header_text_end::end_of_file, 3, 3, -1},
      {"nothing", "", "", header_text_end::end_of_file, 0, 0, -1},
      {"a NUL at the buffer's last place", "", fits + '\0' + "Z",
       header_text_end::nul, room, room + 1, 'Z'},
      {"a byte at the buffer's last place", "", fits + "uZ",
       header_text_end::buffer_full, room, room + 1, 'Z'},
      {"given bytes filling it", ">Q", fits.substr(2) + "uZ",
       header_text_end::buffer_full, room, room + 1, 'Z'},
  };
  for (const auto& c : cases) {
    const read_text r = read_all(c.bytes, c.start);
    EXPECT_EQ(c.end, r.end) << c.what;
    // Stored text and folded bytes are both prefixes of start plus bytes, so two lengths describe
    // the whole expectation.
    EXPECT_EQ((c.start + c.bytes).substr(0, c.stored), r.text) << c.what;
    EXPECT_EQ(crc_of((c.start + c.bytes).substr(0, c.folded)), r.acc) << c.what;
    EXPECT_EQ(c.next, r.next) << c.what;
  }
}

}  // namespace
}  // namespace qx
