/*
 * Checks the AUTOBIN text byte by byte against literal strings, since the offsets and the CRC
 * depend on the exact layout. The line builders come first, then the front assembled from them.
 * The last tests compare the CRC field made from pieces with one taken over the whole, and the
 * filler at the edges of its 80-byte lines.
 */
#include "format/autobin.h"

#include <gtest/gtest.h>

#include <string>

#include "arith/crc.h"

namespace qx {
namespace {

// Covers both a one-byte and a two-byte separator. The values 10 and 255 show that numbers appear
// in upper-case hex, padded to two digits, while the split size stays decimal.
TEST(Autobin, TitleAndSignatureLines) {
  std::string title = bin_title_line("\r", 3, 3, "demo.txt", 5000);
  EXPECT_EQ("\r\rPart 03h of 03h of \"demo.txt\" (splitsize 5000):\r\r", title);
  EXPECT_EQ(51u, title.size());
  EXPECT_EQ("\r\n\r\nPart 0Ah of FFh of \"a b.c\" (splitsize 20000):\r\n\r\n",
            bin_title_line("\r\n", 10, 255, "a b.c", 20000));
  EXPECT_EQ("<QX2.00g/20000310 by VORNIK>\r", bin_signature_line("\r"));
  EXPECT_EQ("<QX2.00g/20000310 by VORNIK>\r\n", bin_signature_line("\r\n"));
}

// The count 64 must appear as 40h, which a decimal format would miss.
TEST(Autobin, RecoveryTitleLine) {
  EXPECT_EQ(
      "\r\rRecovery part 01h of 02h of \"demo.txt\" (splitsize 5000):\r\r",
      bin_recovery_title_line("\r", 1, 2, "demo.txt", 5000));
  EXPECT_EQ("\n\nRecovery part 40h of 40h of \"a.b\" (splitsize 20000):\n\n",
            bin_recovery_title_line("\n", 64, 64, "a.b", 20000));
}

// "#BIN#2092#|" is 11 characters long, hence the offset. 9003 needs a leading zero to fill the
// field, and 65535 is the largest value a CRC-16 can have.
TEST(Autobin, BinLineLeavesTheCrcFieldForLater) {
  std::string line = bin_line(2092, 0x286A6000, "demo.b03");
  EXPECT_EQ("#BIN#2092#|00000#$286A6000#demo.b03\r", line);
  EXPECT_EQ(11u, bin_crc_field_offset(line));
  EXPECT_EQ("#BIN#0#|00000#$00000000#x\r", bin_line(0, 0, "x"));
  EXPECT_EQ("09003", bin_crc_field(9003));
  EXPECT_EQ("65535", bin_crc_field(65535));
  EXPECT_EQ("00000", bin_crc_field(0));
}

TEST(Autobin, FrontOfAWrappedFile) {
  const std::string lead = "sp a @ww\r\n\r\nPart 01h of 02h:\r\n";
  const std::string signature = "<QX2.00g/20000310 by VORNIK>\r\n";
  // The empty lead checks that both offsets move with the lead rather than being fixed.
  for (const std::string& l : {lead, std::string()}) {
    bin_front f = bin_front_of(l, "\r\n", 2092, 0x286A6000, "demo.b03");
    EXPECT_EQ(l + signature + "#BIN#2092#|00000#$286A6000#demo.b03\r", f.bytes);
    const auto behind = static_cast<std::int64_t>(l.size() + signature.size());
    EXPECT_EQ(behind, f.signature_end);
    EXPECT_EQ(behind + 11, f.crc_field);
  }
}

// The field pieced together from the head, the data's CRC-16 and the tail
// is the one of the bytes behind the line taken whole.
TEST(Autobin, CrcFieldOfThePiecesBehindTheLine) {
  const std::string head = "QX header\n", data(5000, 'x'), tail = "end\n";
  const std::string whole = head + data + tail;
  struct {
    std::string head, data, tail;
  } cases[] = {
      {head, data, tail}, {"", data, ""}, {head, "", tail}, {"", "", ""}};
  // The rows leave out the head and tail, the data, or all three, so that joining with zero
  // lengths is covered too.
  for (const auto& c : cases) {
    const std::string all = c.head + c.data + c.tail;
    EXPECT_EQ(
        bin_crc_field(crc16_fold(0, all.data(), all.size())),
        bin_crc_field_for(c.head, crc16_fold(0, c.data.data(), c.data.size()),
                          static_cast<std::int64_t>(c.data.size()), c.tail));
  }
}

// The offsets sit around the line breaks: P = 80 is a single full line, P = 81 a full line and a
// lone CR, and from 256 on there is no filler.
TEST(Autobin, PaddingFillsUpTo256Bytes) {
  const std::string line79 = std::string(79, ' ') + "\r";
  struct {
    std::int64_t bin_offset;
    std::string padding;
  } cases[] = {
      {80, line79 + line79 + std::string(15, ' ') + "\r"},  // P = 176
      {175, line79 + "\r"},                                 // P = 81
      {95, line79 + line79 + "\r"},                         // P = 161
      {176, std::string(79, ' ') + "\r"},                   // P = 80
      {255, "\r"},                                          // P = 1
      {256, ""},
      {300, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.padding, bin_padding(c.bin_offset)) << c.bin_offset;
    // Checks the table itself: each expected string must be P bytes long, or empty when P is not
    // positive.
    EXPECT_EQ(
        static_cast<std::size_t>(std::max<std::int64_t>(0, 256 - c.bin_offset)),
        c.padding.size());
  }
}

}  // namespace
}  // namespace qx
