/*
 * Checks the headers, trailers and name suffixes of part files byte for byte against fixed
 * expected strings. Most cases follow one example file cut into three parts. The CRC-32
 * accumulators that the trailer needs come from zlib, so the expected lines do not rest on the
 * project's own code alone.
 */
#include "format/part_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace qx {
namespace {

using namespace std::string_literals;

// demo.txt: 12000 bytes "A", changed 1998-07-04 15:30:12, cut into parts of
// 5000 bytes. The header CRC lines were computed with Python's
// binascii.crc_hqx over the header text and its NUL (shift-in form: crc_hqx
// of all but the last two bytes, xor those two bytes big-endian).
part_header demo_header(unsigned k) {
  part_header h;
  h.part_number = k;
  h.part_count = 3;
  h.split_size = 5000;
  h.total_length = 12000;
  h.file_name = "demo.txt";
  h.timestamp_text = "19980704153012";
  return h;
}

// zlib's crc32 does the starting and final inversion itself. The tests therefore invert its result
// to get back the raw accumulator that part_trailer_bytes takes.
std::uint32_t zlib_crc(const std::string& bytes) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
            static_cast<uInt>(bytes.size())));
}

TEST(PartFile, NewStyleHeaderOfTheWorkedExample) {
  const std::string text =
      ">QX<\n03\n03\n5000\n12000\ndemo.txt\n19980704153012\n"
      ".QX V2.00g (20000310)\n";
  EXPECT_EQ(text, part_header_text(demo_header(3)));
  EXPECT_EQ(68u, text.size());
  EXPECT_EQ(text + "\0"s + "245E\n", part_header_bytes(demo_header(3)));

  struct {
    unsigned k;
    const char* crc_line;
  } cases[] = {{1, "973E\n"}, {2, "7DEE\n"}, {3, "245E\n"}};
  for (const auto& c : cases) {
    std::string bytes = part_header_bytes(demo_header(c.k));
    // The CRC line starts behind 68 bytes of text and the NUL. The offset holds for all three
    // parts because their numbers take two digits each.
    EXPECT_EQ(c.crc_line, bytes.substr(69)) << "part " << c.k;
  }
}

TEST(PartFile, TrailerCarriesRunningAndPartCrcs) {
  const std::string part_data(5000, 'A');
  struct {
    // This length runs on from part to part while part_length starts afresh: the last part ends at
    // 12000 and holds the 2000 bytes behind 10000.
    std::size_t whole_length;  // source bytes through the end of this part
    std::size_t part_length;
    const char* trailer;
  } cases[] = {
      {5000, 5000, "131A7BBE\n15B83922\n"},
      {10000, 5000, "3C43C8ED\n9748226A\n"},
      {12000, 2000, "C03B043F\n18399311\n"},
  };
  for (const auto& c : cases) {
    std::uint32_t whole_acc = ~zlib_crc(std::string(c.whole_length, 'A'));
    std::uint32_t part_acc = ~zlib_crc(part_data.substr(0, c.part_length));
    EXPECT_EQ(c.trailer, part_trailer_bytes(whole_acc, part_acc));
  }
}

TEST(PartFile, TrailerOfNineDigitsChainsIntoThePartCrc) {
  // With the same accumulator for both, the first line is the CRC-32 of the nine digits, and the
  // second that of the digits followed by "CBF43926" and LF.
  std::uint32_t acc = ~zlib_crc("123456789");
  EXPECT_EQ("CBF43926\n776D942E\n", part_trailer_bytes(acc, acc));
}

TEST(PartFile, OldStyleHeaders) {
  // The length byte stands in a literal of its own, since a hex escape runs on and would swallow
  // the "de" of the name. The s suffix keeps the embedded NUL. The CRC 0x74CC is stored low byte
  // first, as CC 74.
  EXPECT_EQ("\x69\x65\x03\x01\xCC\x74\x09"s + "demo.txt\0"s,
            old_part_header_bytes(3, 1, "demo.txt", false, 0x24E47BC6, 0x74CC));
  // The last part adds the DOS time behind the NUL, low byte first, and its length byte rises from
  // 9 to 13.
  EXPECT_EQ(
      "\x69\x65\x03\x03\x1F\xE9\x0D"s + "demo.txt\0"s + "\xC6\x7B\xE4\x24"s,
      old_part_header_bytes(3, 3, "demo.txt", true, 0x24E47BC6, 0xE91F));
}

TEST(PartFile, NamesUseLowerCaseHex) {
  EXPECT_EQ("demo.b01", part_file_name("demo", 1));
  EXPECT_EQ("demo.b0a", part_file_name("demo", 10));
  EXPECT_EQ("demo.bff", part_file_name("demo", 255));
}

TEST(PartFile, SuffixesInBothCases) {
  struct {
    unsigned k;
    const char* lower;
    const char* upper;
  } cases[] = {{1, ".b01", ".B01"},   {10, ".b0a", ".B0A"},
               {171, ".bab", ".BAB"}, {255, ".bff", ".BFF"},
               {256, ".b00", ".B00"}, {0x1FE, ".bfe", ".BFE"}};
  // Only the low byte of k counts: 256 wraps to 00, and 0x1FE gives fe.
  for (const auto& c : cases) {
    EXPECT_EQ(c.lower, part_file_suffix(c.k)) << c.k;
    EXPECT_EQ(c.upper, upper_part_file_suffix(c.k)) << c.k;
  }
}

}  // namespace
}  // namespace qx
