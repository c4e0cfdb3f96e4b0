/*
 * Checks the recovery part format from both sides, against fixed bytes and against reference CRC
 * functions. Most cases start from one example, 95000 bytes in ten parts of 10000, given as text
 * in example_text and as a record by example_header. For the header cases example_with changes a
 * line of the text and with_crc16 closes it with a fresh CRC-16, so that a refusal comes from the
 * changed value. Whole parts are read in file order, header, table, data and trailer, with one
 * accumulator passed along.
 */
#include "format/recovery_part.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "arith/crc.h"
#include "files/names.h"
#include "files/streams.h"
#include "format/part_reader.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/reference_parts.h"

namespace qx {

// Failures show the values, not the bytes of the record.
void PrintTo(const recovery_header& h, std::ostream* os) {
  *os << "{" << h.recovery_number << "/" << h.recovery_count << ", "
      << h.part_count << " x " << h.split_size << " for " << h.total_length
      << ", \"" << h.file_name << "\", \"" << h.timestamp_text << "\", "
      << std::hex << h.whole_file_crc << std::dec << ", version " << h.version
      << ", slices of " << h.slice_size << "}";
}

namespace {

using namespace std::string_literals;

// A header text with its NUL and its CRC-16 line, as the writer ends it.
std::string with_crc16(const std::string& text) {
  // Appending the character adds a real NUL byte to the string, and the CRC-16 covers it.
  const std::string covered = text + '\0';
  char line[8];
  std::snprintf(line, sizeof line, "%04X\n", testing::reference_crc16(covered));
  return covered + line;
}

// report.pdf: 95000 bytes cut into ten parts of 10000 bytes, the first of
// four recovery parts. Slices: S0 = 10000 / (200 * 11) = 4, 10000 / 4 =
// 2500 bytes, rounded up to 2560: four slices, the last of 2320 bytes.
const std::string example_text =
    ">QXR2<\n01\n04\n0A\n10000\n95000\nreport.pdf\n20261222140000\n"
    "1A2B3C4D\n2560\n.QX V2.00g (20000310)\n";
// The same part as a version 1 part: no slice size line.
const std::string example_v1_text =
    ">QXR<\n01\n04\n0A\n10000\n95000\nreport.pdf\n20261222140000\n"
    "1A2B3C4D\n.QX V2.00g (20000310)\n";

// The record form of example_text. The tests compare the two in both directions, so a change to
// one needs the same change in the other. recovery_header_bytes also asserts that slice_size is
// what slice_layout_for gives for the split size and part count.
recovery_header example_header() {
  recovery_header h;
  h.recovery_number = 1;
  h.recovery_count = 4;
  h.part_count = 10;
  h.split_size = 10000;
  h.total_length = 95000;
  h.file_name = "report.pdf";
  h.timestamp_text = "20261222140000";
  h.whole_file_crc = 0x1A2B3C4D;
  h.version = 2;
  h.slice_size = 2560;
  return h;
}

recovery_header example_v1_header() {
  recovery_header h = example_header();
  h.version = 1;
  // Version 1 counts as one slice, so this is the whole recovery data; 10000 is even and needs no
  // rounding.
  h.slice_size = 10000;
  return h;
}

// A file of bytes, read through a stream with a buffer small enough that
// its refills fall within the header.
class read_from {
 public:
  read_from(const std::string& bytes, std::size_t buffer = 7)
      : content_(std::make_shared<testing::memory_content>()), buffer_(buffer) {
    content_->data.assign(bytes.begin(), bytes.end());
    file_ = std::make_unique<testing::memory_file>(content_, false);
    in_ = std::make_unique<input_stream>(*file_, buffer_);
  }
  input_stream& in() { return *in_; }

 private:
  // The stream is built from the file and the buffer, and members are destroyed in reverse order,
  // so in_ has to stay last to go while both still exist.
  std::shared_ptr<testing::memory_content> content_;
  std::unique_ptr<testing::memory_file> file_;
  page_buffer buffer_;
  std::unique_ptr<input_stream> in_;
};

recovery_read_result read_header_of(const std::string& bytes,
                                    recovery_header& header) {
  read_from file(bytes);
  std::uint32_t acc = 0;
  return read_recovery_header(file.in(), header, acc);
}

TEST(RecoveryPart, SuffixesNameTheLowByteInHex) {
  struct {
    unsigned k;
    const char* lower;
    const char* upper;
  } cases[] = {{1, ".r01", ".R01"},
               {10, ".r0a", ".R0A"},
               {64, ".r40", ".R40"},
               {255, ".rff", ".RFF"},
               {256, ".r00", ".R00"}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.lower, recovery_file_suffix(c.k)) << c.k;
    EXPECT_EQ(c.upper, upper_recovery_file_suffix(c.k)) << c.k;
  }
}

// The last case is the one that needs 64 bits: INT32_MAX is odd, and rounded up it is 2^31, one
// more than an int32_t holds.
TEST(RecoveryPart, DataSizeIsTheSplitSizeRoundedUpToEven) {
  struct {
    std::int32_t split_size;
    std::int64_t data_size;
  } cases[] = {{1, 2},
               {2, 2},
               {4999, 5000},
               {10000, 10000},
               {INT32_MAX, std::int64_t{1} << 31}};
  for (const auto& c : cases)
    EXPECT_EQ(c.data_size, recovery_data_size(c.split_size)) << c.split_size;
}

// Some rows sit on either side of a threshold. For ten parts the divisor is 200 * 11 = 2200, so a
// split of 2199 gives S0 = 0 and 2200 gives 1, both one slice. For five parts it is 1200, and 2400
// is the first split that is cut at all.
TEST(RecoveryPart, SliceLayoutFollowsTheRule) {
  // S0 = min(1024, split / (200 * (parts + 1))), R the split rounded up to
  // even; S0 <= 1: one slice of R; else ceil(R / S0) rounded up to 512.
  struct {
    std::int32_t split;
    std::uint32_t parts;
    std::int64_t slice;
    std::uint32_t count;
  } cases[] = {
      {1, 1, 2, 1},                       // S0 = 0, R = 2
      {2199, 10, 2200, 1},                // S0 = 0 just below 2200
      {2200, 10, 2200, 1},                // S0 = 1
      {2399, 5, 2400, 1},                 // S0 = 1, odd split
      {2400, 5, 1536, 2},                 // S0 = 2: 1200 rounded up
      {801, 1, 512, 2},                   // S0 = 2, R = 802: 401 rounded up
      {799, 1, 800, 1},                   // S0 = 1 below 800
      {10000, 10, 2560, 4},               // the example: 2500 rounded up
      {4999, 2, 1024, 5},                 // S0 = 8, R = 5000: 625 rounded up
      {100000, 1, 512, 196},              // S0 = 250 slices, fewer once rounded
      {5000, 255, 5000, 1},               // S0 = 0 for the most parts
      {102400, 255, 51200, 2},            // S0 = 2, 51200 a multiple of 512
      {2'000'000, 1, 2048, 977},          // S0 = 5000, capped at 1024
      {614'400, 2, 1024, 600},            // S0 = 1024 exactly
      {INT32_MAX, 1, 2'097'152, 1024},    // R = 2^31 in 1024 slices
      {INT32_MAX, 255, 2'097'152, 1024},  // S0 = 41943: the cap
      {8'421'505, 255, 51'712, 163},      // S0 = 164: 51351 rounded up
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.split << " in " << c.parts);
    const slice_layout l = slice_layout_for(c.split, c.parts);
    EXPECT_EQ(c.slice, l.slice_size);
    EXPECT_EQ(c.count, l.slice_count);
  }
  // Whatever the set, the slices cover the recovery data, the last one
  // reaching into it, and the table stays within a fiftieth of the split.
  for (std::int32_t split :
       {1, 799, 5000, 65'535, 1'000'001, 33'554'433, INT32_MAX / 2, INT32_MAX})
    for (std::uint32_t parts : {1u, 2u, 3u, 17u, 100u, 255u}) {
      SCOPED_TRACE(::testing::Message() << split << " in " << parts);
      const slice_layout l = slice_layout_for(split, parts);
      const std::int64_t r = recovery_data_size(split);
      EXPECT_LE(l.slice_count, 1024u);
      // The last slice starts inside the data and all slices together reach its end, so
      // slice_count is the least number that covers r.
      EXPECT_LT((l.slice_count - std::int64_t{1}) * l.slice_size, r);
      EXPECT_GE(l.slice_count * l.slice_size, r);
      // A single slice has the size of the recovery data, which need not be a multiple of 512, and
      // its table holds no values.
      if (l.slice_count > 1) {
        EXPECT_EQ(0, l.slice_size % 512);
        // A slice costs 4 * (parts + 1) bytes and S0 is at most split / (200 * (parts + 1)), which
        // makes 4 / 200, a fiftieth. Rounding the slice size up can lower the count but not raise
        // it.
        EXPECT_LE((parts + 1) * std::int64_t{l.slice_count} * 4, split / 50);
      }
    }
}

TEST(RecoveryPart, SliceLengthsEndWithTheirBlock) {
  // The slices start at 0, 2560, 5120 and 7680. A block of 10000 bytes leaves 10000 - 7680 = 2320
  // for the last slice, and one of 5000 ends in slice 1 with 5000 - 2560 = 2440. The lengths 2560
  // and 2561 stand on either side of a slice boundary.
  const slice_layout l{2560, 4};  // the example's
  struct {
    std::int64_t length;
    std::uint32_t s;
    std::int64_t bytes;
  } cases[] = {
      {10000, 0, 2560}, {10000, 3, 2320},  // a whole block: the last shorter
      {5000, 1, 2440},  {5000, 2, 0},      // the last block, 95000 - 90000
      {5000, 3, 0},     {100, 0, 100},     // a block ending in its first slice
      {100, 1, 0},      {2560, 0, 2560},   // a block of one whole slice
      {2560, 1, 0},     {2561, 1, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.bytes, slice_length(l, c.length, c.s))
        << c.length << " slice " << c.s;
}

TEST(RecoveryPart, HeaderOfTheExample) {
  const std::string bytes = recovery_header_bytes(example_header());
  EXPECT_EQ(example_text.size() + 6, bytes.size());
  EXPECT_EQ(with_crc16(example_text), bytes);
  // The same lines from Python's binascii.crc_hqx (the augmented form: that
  // of all but the last two bytes, xor those two bytes big-endian).
  EXPECT_EQ(example_text + '\0' + "27EC\n", bytes);
  // Version 1 is held to a literal CRC as well, so the check does not depend on the reference
  // function that with_crc16 uses.
  EXPECT_EQ(example_v1_text + '\0' + "DE73\n",
            recovery_header_bytes(example_v1_header()));
  // The table of 11 * 4 values and its CRC line follow the header.
  EXPECT_EQ(static_cast<std::int64_t>(bytes.size()) + 44 * 4 + 9,
            recovery_data_offset(example_header()));
  EXPECT_EQ(static_cast<std::int64_t>(example_v1_text.size()) + 6,
            recovery_data_offset(example_v1_header()));
}

TEST(RecoveryPart, TrailerIsTheCrc32OfEverythingBefore) {
  // There is no slice table here: recovery_trailer_bytes sees the accumulator alone, so the bytes
  // in front need not form a whole part.
  const std::string part =
      recovery_header_bytes(example_header()) + std::string(10000, 'Q');
  const std::uint32_t acc = crc32_fold(0xFFFFFFFFu, part.data(), part.size());
  char line[16];
  // The reference function gives the finished CRC-32 while acc is not complemented, so a match
  // shows that the trailer does the complementing.
  std::snprintf(line, sizeof line, "%08X\n", testing::reference_crc32(part));
  EXPECT_EQ(line, recovery_trailer_bytes(acc));
  EXPECT_EQ(recovery_trailer_size,
            static_cast<std::int64_t>(recovery_trailer_bytes(acc).size()));
}

TEST(RecoveryPart, ReadsBothVersionsAndStandsBehindTheHeader) {
  const struct {
    std::string text;
    recovery_header values;
  } cases[] = {{example_text, example_header()},
               {example_v1_text, example_v1_header()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values.version);
    const std::string header = with_crc16(c.text);
    // The bytes behind the header show where the reader stopped: the next one must be D, the first
    // that is not part of the header.
    read_from file(header + "DATA");
    recovery_header read;
    std::uint32_t acc = 0;
    ASSERT_EQ(recovery_read_result::accepted,
              read_recovery_header(file.in(), read, acc));
    EXPECT_EQ(c.values, read);
    EXPECT_EQ(testing::reference_crc32(header), ~acc);
    EXPECT_EQ(static_cast<std::int64_t>(header.size()), file.in().position());
    EXPECT_EQ('D', file.in().get());
  }
}

TEST(RecoveryPart, IsNoDataPart) {
  // The data part reader sees ">Q" and then no "X<": not a part file.
  read_from file(recovery_header_bytes(example_header()));
  // The first two bytes are those of a new-style part, so read_part_style cannot tell the two
  // kinds apart; the refusal has to come from read_part_header.
  ASSERT_EQ(part_style::new_style, read_part_style(file.in()));
  part_header h;
  EXPECT_EQ(header_result::not_a_part_file, read_part_header(file.in(), h));
}

// The example text (or another) with one line put in place of another.
std::string example_with(const std::string& from, const std::string& to,
                         std::string text = example_text) {
  // Finds the first match alone, so callers give a line with its LFs or its neighbour: 01 followed
  // by 04 is the recovery number, while 01 by itself could match elsewhere. An absent pattern is
  // named by the check, and replace then throws.
  const std::size_t at = text.find(from);
  EXPECT_NE(std::string::npos, at) << from;
  return text.replace(at, from.size(), to);
}

// A version 1 part of a one-byte file: its decimal lines hold one digit.
const std::string tiny_v1_text =
    ">QXR<\n01\n01\n01\n1\n1\na\n\n00000000\n.QX V2.00g (20000310)\n";

TEST(RecoveryPart, RejectedHeaders) {
  const std::string good = with_crc16(example_text);
  {
    recovery_header h;
    // The tiny part must be accepted as it stands; otherwise the cases that put zeros in front of
    // its digits could be refused for another reason.
    ASSERT_EQ(recovery_read_result::accepted,
              read_header_of(with_crc16(tiny_v1_text), h));
  }
  std::string bad_crc = good;
  // The last hex digit stands in front of the LF. Flipping its low bit turns the C of 27EC into B.
  bad_crc[bad_crc.size() - 2] ^= 1;
  std::string lower_crc = good;  // DE73
  for (std::size_t i = lower_crc.size() - 5; i < lower_crc.size(); ++i)
    if (lower_crc[i] >= 'A' && lower_crc[i] <= 'F') lower_crc[i] += 'a' - 'A';
  // The magic alone decides between the two results. Without either magic a text is not a recovery
  // part, even with a correct CRC-16; behind one, each failure counts as corrupted, down to a file
  // that ends right after the magic line.
  const auto not_a = recovery_read_result::not_a_recovery_part;
  const auto corrupted = recovery_read_result::corrupted_header;
  // Most rows get a fresh CRC-16, so the value itself has to cause the refusal. The widest
  // decimals would look right if cut to 32 bits: 4294969856 is 2^32 + 2560 and 4295062296 is 2^32
  // + 95000. The lengths 90000 and 100001 stand one step outside the range that ten parts of 10000
  // bytes allow.
  struct {
    const char* what;
    std::string bytes;
    recovery_read_result result;
  } cases[] = {
      {"no bytes", "", not_a},
      {"another magic", with_crc16(example_with(">QXR2<", ">QXS2<")), not_a},
      {"a later version", with_crc16(example_with(">QXR2<", ">QXR3<")), not_a},
      {"lower-case magic", with_crc16(example_with(">QXR2<", ">qxr2<")), not_a},
      {"lower-case magic of version 1",
       with_crc16(example_with(">QXR<", ">qxr<", example_v1_text)), not_a},
      {"a data part's magic",
       with_crc16(">QX<\n01\n0A\n10000\n95000\nreport.pdf\n20261222140000\n"
                  ".QX V2.00g (20000310)\n"),
       not_a},
      {"magic cut short", ">QXR", not_a},
      {"magic of version 2 cut short", ">QXR2", not_a},
      {"bad CRC-16", bad_crc, corrupted},
      {"CRC-16 in lower case", lower_crc == good ? good + "x" : lower_crc,
       corrupted},
      {"CRC-16 line without LF", good.substr(0, good.size() - 1) + " ",
       corrupted},
      {"magic line longer", with_crc16(example_with(">QXR2<", ">QXR2<<")),
       corrupted},
      {"magic line of version 1 longer",
       with_crc16(example_with(">QXR<", ">QXR<<", example_v1_text)), corrupted},
      {"version 2 without its slice size line",
       with_crc16(example_with("\n2560\n", "\n")), corrupted},
      {"version 1 with a slice size line",
       with_crc16(example_with(">QXR2<", ">QXR<")), corrupted},
      {"slice size not the rule's",
       with_crc16(example_with("\n2560\n", "\n2048\n")), corrupted},
      {"slice size of one slice",
       with_crc16(example_with("\n2560\n", "\n10000\n")), corrupted},
      {"slice size 0", with_crc16(example_with("\n2560\n", "\n0\n")),
       corrupted},
      {"slice size with a leading zero",
       with_crc16(example_with("\n2560\n", "\n02560\n")), corrupted},
      {"slice size with a sign",
       with_crc16(example_with("\n2560\n", "\n+2560\n")), corrupted},
      {"slice size with a blank",
       with_crc16(example_with("\n2560\n", "\n2560 \n")), corrupted},
      {"slice size in hex", with_crc16(example_with("\n2560\n", "\nA00\n")),
       corrupted},
      {"slice size empty", with_crc16(example_with("\n2560\n", "\n\n")),
       corrupted},
      {"slice size beyond 32 bits",
       with_crc16(example_with("\n2560\n", "\n4294969856\n")), corrupted},
      {"a version 1 part of 2^31 bytes of recovery data",
       with_crc16(">QXR<\n01\n01\n01\n2147483647\n2147483647\nbig.iso\n\n"
                  "00000000\n.QX V2.00g (20000310)\n"),
       corrupted},
      {"number 0", with_crc16(example_with("\n01\n04", "\n00\n04")), corrupted},
      {"number above the count",
       with_crc16(example_with("\n01\n04", "\n05\n04")), corrupted},
      {"count 0", with_crc16(example_with("\n01\n04", "\n01\n00")), corrupted},
      {"count 65", with_crc16(example_with("\n01\n04", "\n01\n41")), corrupted},
      {"part count 0", with_crc16(example_with("\n0A\n", "\n00\n")), corrupted},
      {"part count 256", with_crc16(example_with("\n0A\n", "\n100\n")),
       corrupted},
      {"split size 0", with_crc16(example_with("\n10000\n", "\n0\n")),
       corrupted},
      {"split size negative",
       with_crc16(example_with("\n10000\n", "\n-10000\n")), corrupted},
      {"length of nine parts",
       with_crc16(example_with("\n95000\n", "\n90000\n")), corrupted},
      {"length of eleven parts",
       with_crc16(example_with("\n95000\n", "\n100001\n")), corrupted},
      {"length beyond 32 bits",
       with_crc16(example_with("\n95000\n", "\n4295062296\n")), corrupted},
      {"length with a leading zero",
       with_crc16(example_with("\n95000\n", "\n095000\n")), corrupted},
      // The rule holds for one digit behind the zero too, where the tiny
      // part's lines are read as they stand.
      {"a one-digit split size behind a zero",
       with_crc16(example_with("\n1\n1\n", "\n01\n1\n", tiny_v1_text)),
       corrupted},
      {"a one-digit length behind a zero",
       with_crc16(example_with("\n1\n1\n", "\n1\n01\n", tiny_v1_text)),
       corrupted},
      {"a one-digit length behind two zeros",
       with_crc16(example_with("\n1\n1\n", "\n1\n001\n", tiny_v1_text)),
       corrupted},
      {"number in lower case", with_crc16(example_with("\n0A\n", "\n0a\n")),
       corrupted},
      {"number not hex", with_crc16(example_with("\n01\n04", "\n0G\n04")),
       corrupted},
      {"number of one digit", with_crc16(example_with("\n01\n04", "\n1\n04")),
       corrupted},
      {"split size not decimal",
       with_crc16(example_with("\n10000\n", "\n1E000\n")), corrupted},
      {"length with a blank",
       with_crc16(example_with("\n95000\n", "\n95000 \n")), corrupted},
      {"CRC-32 not hex", with_crc16(example_with("1A2B3C4D", "1A2B3C4G")),
       corrupted},
      {"CRC-32 of seven digits",
       with_crc16(example_with("1A2B3C4D", "1A2B3C4")), corrupted},
      {"timestamp of 13 digits",
       with_crc16(example_with("20261222140000", "2026122214000")), corrupted},
      {"timestamp of 15 digits",
       with_crc16(example_with("20261222140000", "202612221400000")),
       corrupted},
      {"timestamp not digits",
       with_crc16(example_with("20261222140000", "2026122214000a")), corrupted},
      {"empty name", with_crc16(example_with("report.pdf", "")), corrupted},
      {"name longer than a name buffer",
       with_crc16(
           example_with("report.pdf", std::string(name_text_limit + 1, 'n'))),
       corrupted},
      {"timestamp line missing",
       with_crc16(example_with("20261222140000\n", "")), corrupted},
      {"version line missing",
       with_crc16(example_with(".QX V2.00g (20000310)\n", "")), corrupted},
      {"another version", with_crc16(example_with("V2.00g", "V2.00h")),
       corrupted},
      {"a line more", with_crc16(example_text + "\n"), corrupted},
      {"last line without LF",
       with_crc16(example_text.substr(0, example_text.size() - 1)), corrupted},
      {"header text longer than the buffer",
       with_crc16(example_with("report.pdf", std::string(1100, 'n'))),
       corrupted},
      {"ends behind the magic line", ">QXR2<\n", corrupted},
      {"ends behind the magic line of version 1", ">QXR<\n", corrupted},
      {"ends before the NUL", example_text, corrupted},
      {"ends behind the NUL", example_text + '\0', corrupted},
      {"ends in the CRC-16 line", good.substr(0, good.size() - 2), corrupted},
  };
  for (const auto& c : cases) {
    recovery_header h = example_header();
    // The rows are variations of the example, so values written by mistake could equal those
    // already in h; a name that no row carries makes such a write visible.
    h.file_name = "untouched";
    const recovery_header before = h;
    EXPECT_EQ(c.result, read_header_of(c.bytes, h)) << c.what;
    EXPECT_EQ(before, h) << c.what << ": a rejected header changes nothing";
  }
}

// A table for a header: a different value for each slice that holds bytes,
// 0 for each slice past the end of its block; none in version 1.
slice_table table_for(const recovery_header& h) {
  const slice_layout layout = slice_layout_for(h.split_size, h.part_count);
  slice_table table;
  if (h.version == 1 || layout.slice_count == 1) return table;
  for (std::uint32_t i = 0; i < h.part_count; ++i) {
    // The last block takes what is left of the file. In the example that is 95000 - 90000 = 5000
    // bytes, so its slices 2 and 3 hold none and get 0, the one value read_slice_table takes for
    // them.
    const std::int64_t length = std::min<std::int64_t>(
        h.split_size, h.total_length - std::int64_t{i} * h.split_size);
    for (std::uint32_t s = 0; s < layout.slice_count; ++s)
      table.data_crcs.push_back(
          slice_length(layout, length, s) == 0 ? 0 : 0x9E3779B9u * (i + 1) + s);
  }
  // Each own slice holds bytes, because slice_count is the least number that covers the recovery
  // data, so none needs a 0.
  for (std::uint32_t s = 0; s < layout.slice_count; ++s)
    table.own_crcs.push_back(0xC0FFEE00u + s);
  return table;
}

TEST(RecoveryPart, RoundTripsEdgeValues) {
  // Derives slice_size the way each version defines it. Another value would trip the assertion of
  // recovery_header_bytes in version 2, and in version 1 the record read back would differ.
  auto with = [](std::uint32_t number, std::uint32_t count, std::uint32_t parts,
                 std::int32_t split, std::int32_t length, std::string name,
                 std::string time, unsigned version = 2) {
    recovery_header h;
    h.recovery_number = number;
    h.recovery_count = count;
    h.part_count = parts;
    h.split_size = split;
    h.total_length = length;
    h.file_name = std::move(name);
    h.timestamp_text = std::move(time);
    h.whole_file_crc = 0xFFFFFFFFu;
    h.version = version;
    h.slice_size = static_cast<std::int32_t>(
        version == 1 ? recovery_data_size(split)
                     : slice_layout_for(split, parts).slice_size);
    return h;
  };
  // The rows stand at the ends of the ranges: 255 full parts, a last part of one byte (254 * 4999
  // + 1), a one-byte file, the largest split size, the longest name. 8400000 / (200 * 256) = 164
  // leads to 163 slices, and the last block of 7 bytes reaches into slice 0 alone. The last
  // version 1 row stops at INT32_MAX - 1, as one more would round up to 2^31, which the reader
  // refuses.
  const recovery_header cases[] = {
      with(64, 64, 255, 4999, 255 * 4999, "set.bin", ""),
      with(1, 1, 255, 4999, 254 * 4999 + 1, "odd.bin", "19991231235959"),
      with(1, 1, 1, 1, 1, "a", "20000310120000"),
      with(2, 3, 1, INT32_MAX, INT32_MAX, "big.iso", ""),
      with(7, 64, 2, 3, 6, std::string(name_text_limit, 'l'), "20261222140000"),
      with(1, 2, 3, 5, 11, "C:\\x/../y z.txt", ""),
      with(3, 4, 255, 8'400'000, 254 * 8'400'000 + 7, "many.bin", ""),
      with(1, 2, 3, 1'000'001, 2'000'003, "three.bin", "", 2),
      with(1, 2, 3, 1'000'001, 2'000'003, "three.bin", "", 1),
      with(64, 64, 255, 4999, 255 * 4999, "set.bin", "", 1),
      with(2, 3, 1, INT32_MAX - 1, INT32_MAX - 1, "big.iso", "", 1),
  };
  for (const recovery_header& h : cases) {
    SCOPED_TRACE(::testing::PrintToString(h));
    const std::string header = recovery_header_bytes(h);
    const slice_table table = table_for(h);
    // slice_table_bytes gives a CRC line even for an empty table, and a version 1 part has no such
    // line.
    const std::string table_bytes =
        h.version == 1 ? "" : slice_table_bytes(table);
    // The functions under test do not look into the recovery data, so 6000 bytes at most stand for
    // it, even where a real part would hold 2^31.
    const std::string data(static_cast<std::size_t>(std::min<std::int64_t>(
                               recovery_data_size(h.split_size), 6000)),
                           '\x5A');
    const std::string front = header + table_bytes;
    EXPECT_EQ(static_cast<std::int64_t>(front.size()), recovery_data_offset(h));
    EXPECT_EQ(static_cast<std::int64_t>(table_bytes.size()),
              slice_table_size(h));
    const std::uint32_t acc = crc32_fold(0xFFFFFFFFu, (front + data).data(),
                                         front.size() + data.size());
    read_from file(front + data + recovery_trailer_bytes(acc));
    recovery_header read;
    // The start value does not matter: read_recovery_header sets the accumulator anew on
    // acceptance, and the later steps continue from there.
    std::uint32_t read_acc = 0;
    ASSERT_EQ(recovery_read_result::accepted,
              read_recovery_header(file.in(), read, read_acc));
    EXPECT_EQ(h, read);
    EXPECT_EQ(testing::reference_crc32(header), ~read_acc);
    slice_table read_table;
    ASSERT_TRUE(read_slice_table(file.in(), read, read_table, read_acc));
    EXPECT_EQ(table, read_table);
    EXPECT_EQ(testing::reference_crc32(front), ~read_acc);
    EXPECT_EQ(recovery_data_offset(h), file.in().position());
    std::string back(data.size(), '\0');
    ASSERT_EQ(data.size(), file.in().read(back.data(), back.size()));
    // Folding the data is the caller's part. Without this step the trailer would be compared with
    // an accumulator that ends at the table.
    read_acc = crc32_fold(read_acc, back.data(), back.size());
    EXPECT_TRUE(read_recovery_trailer(file.in(), read_acc));
  }
}

TEST(RecoveryPart, TableBytesAreLittleEndianValuesAndTheirCrc) {
  slice_table table;
  table.data_crcs = {0x04030201u, 0xDDCCBBAAu};
  table.own_crcs = {0x00000080u};
  // The s suffix keeps the literal's full length; as a plain C string it would end at the first of
  // the three NULs. The 12 bytes are three values, lowest byte first, so 0x04030201 comes out as
  // 01 02 03 04.
  const std::string values = "\x01\x02\x03\x04\xAA\xBB\xCC\xDD\x80\0\0\0"s;
  char line[16];
  std::snprintf(line, sizeof line, "%08X\n", testing::reference_crc32(values));
  EXPECT_EQ(values + line, slice_table_bytes(table));
  // An empty table: the CRC of nothing.
  EXPECT_EQ("00000000\n", slice_table_bytes(slice_table{}));
}

// The example's header, its table (ten blocks and the part's own data, four
// slices each; the last block's last two slices hold no bytes) and data.
struct example_part {
  // The initialisers build on each other, so the members have to stay in this order: table_bytes
  // needs the table, and bytes needs the header and table_bytes.
  std::string header = with_crc16(example_text);
  slice_table table = table_for(example_header());
  std::string table_bytes = slice_table_bytes(table);
  std::string bytes = header + table_bytes + "DATA";
};

// Reads the example's table from bytes; the accumulator it leaves.
bool read_table_of(const std::string& bytes, slice_table& table,
                   std::uint32_t& acc, bool& failed) {
  // acc goes in and out: the header read sets it, and read_slice_table extends it when the table
  // holds. After a refusal the caller sees the header's accumulator.
  read_from file(bytes);
  recovery_header h;
  EXPECT_EQ(recovery_read_result::accepted,
            read_recovery_header(file.in(), h, acc));
  const bool holds = read_slice_table(file.in(), h, table, acc);
  failed = file.in().failed();
  return holds;
}

TEST(RecoveryPart, ReadsTheTableAndStandsAtTheData) {
  const example_part part;
  ASSERT_EQ(44u * 4 + 9, part.table_bytes.size());
  // Block 9 holds 5000 bytes and its slice 2 would start at 5120, so the table has 0 there.
  EXPECT_EQ(0u, part.table.data_crcs[9 * 4 + 2]);
  read_from file(part.bytes);
  recovery_header h;
  std::uint32_t acc = 0;
  ASSERT_EQ(recovery_read_result::accepted,
            read_recovery_header(file.in(), h, acc));
  slice_table table;
  ASSERT_TRUE(read_slice_table(file.in(), h, table, acc));
  EXPECT_EQ(part.table, table);
  EXPECT_EQ(testing::reference_crc32(part.header + part.table_bytes), ~acc);
  EXPECT_EQ(recovery_data_offset(h), file.in().position());
  EXPECT_EQ('D', file.in().get());

  // A version 1 part has no table: nothing is read.
  const std::string v1 = with_crc16(example_v1_text);
  read_from old(v1 + "DATA");
  ASSERT_EQ(recovery_read_result::accepted,
            read_recovery_header(old.in(), h, acc));
  const std::uint32_t before = acc;
  // Filled on purpose: the next checks show that a version 1 read empties a table left over from
  // another part.
  table = part.table;
  ASSERT_TRUE(read_slice_table(old.in(), h, table, acc));
  EXPECT_EQ(slice_table{}, table);
  EXPECT_EQ(before, acc);
  EXPECT_EQ(static_cast<std::int64_t>(v1.size()), old.in().position());

  // A set of one slice: no values, and the CRC line of an empty table.
  const std::string one = with_crc16(
      example_with("\n2560\n", "\n2200\n",
                   example_with("\n10000\n95000\n", "\n2200\n20900\n")));
  // The first line is that of an empty table, the second has a wrong last digit. The third lacks a
  // digit, so the nine bytes read are seven zeros, the LF and the D of the data.
  for (const char* line : {"00000000\n", "00000001\n", "0000000\n"}) {
    read_from single(one + line + "DATA");
    ASSERT_EQ(recovery_read_result::accepted,
              read_recovery_header(single.in(), h, acc));
    // Ten parts of 2200 bytes give S0 = 2200 / 2200 = 1, hence one slice; the length 20900 lies
    // within the 19801 to 22000 that ten such parts allow.
    EXPECT_EQ(1u, slice_layout_for(h.split_size, h.part_count).slice_count);
    EXPECT_EQ(line == "00000000\n"s,
              read_slice_table(single.in(), h, table, acc))
        << line;
    EXPECT_EQ(slice_table{}, table);
  }
}

TEST(RecoveryPart, DamagedTableIsRefused) {
  const example_part part;
  std::uint32_t good_acc = 0;
  slice_table table;
  bool failed = false;
  ASSERT_TRUE(read_table_of(part.bytes, table, good_acc, failed));
  // One byte changed anywhere in the values or their CRC line.
  for (std::size_t at = 0; at < part.table_bytes.size(); ++at) {
    std::string bytes = part.bytes;
    // Positions below 176 hit a value, which the table's CRC-32 catches. From 176 on they hit the
    // CRC line itself, where the comparison of text catches them, the LF turned into 0x0B
    // included.
    bytes[part.header.size() + at] ^= 0x01;
    std::uint32_t acc = 0;
    EXPECT_FALSE(read_table_of(bytes, table, acc, failed)) << at;
    EXPECT_FALSE(failed);
    EXPECT_EQ(slice_table{}, table) << at;
    EXPECT_EQ(testing::reference_crc32(part.header), ~acc)
        << at << ": the accumulator stays as the header left it";
  }
  // A table whose CRC holds, but that gives a slice past the last block's
  // end a CRC other than that of no bytes.
  slice_table forged = part.table;
  // This is slice 3 of the last block, which holds no bytes. slice_table_bytes takes the CRC over
  // the forged value too, so the CRC line matches and the refusal has to come from the check on
  // empty slices.
  forged.data_crcs[9 * 4 + 3] = 0x12345678u;
  std::uint32_t acc = 0;
  EXPECT_FALSE(read_table_of(part.header + slice_table_bytes(forged) + "DATA",
                             table, acc, failed));
  EXPECT_EQ(slice_table{}, table);
}

TEST(RecoveryPart, TableCutShortAtEveryLength) {
  const example_part part;
  // Up to length 175 the values come up short; from 176 to 184 they are whole and the CRC line is
  // cut, its missing bytes read as 0xFF.
  for (std::size_t length = 0; length < part.table_bytes.size(); ++length) {
    slice_table table;
    std::uint32_t acc = 0;
    bool failed = true;
    EXPECT_FALSE(read_table_of(part.header + part.table_bytes.substr(0, length),
                               table, acc, failed))
        << length;
    EXPECT_FALSE(failed) << length << ": the file ends, no read fails";
    EXPECT_EQ(slice_table{}, table);
  }
}

TEST(RecoveryPart, TableThatCannotBeReadIsAnInputError) {
  // The stream's first read takes the header whole; the next one, for the
  // table, fails.
  const example_part part;
  testing::memory_file_system memory;
  memory.put("report.r01", part.bytes);
  testing::faulty_file_system files(memory);
  std::unique_ptr<file> f = files.open_read("report.r01");
  ASSERT_NE(nullptr, f);
  files.fail_from_nth({testing::op::read}, 2);
  // Exactly the header's size: one refill holds the whole header, and the table needs a second
  // read, the one that fails. A smaller buffer would fail inside the header already.
  page_buffer buffer(part.header.size());
  input_stream in(*f, buffer);
  recovery_header h;
  std::uint32_t acc = 0;
  ASSERT_EQ(recovery_read_result::accepted, read_recovery_header(in, h, acc));
  slice_table table;
  EXPECT_FALSE(read_slice_table(in, h, table, acc));
  // The result is false as for a damaged table; failed() is what marks it as a read error.
  EXPECT_TRUE(in.failed());
  EXPECT_EQ(slice_table{}, table);
}

TEST(RecoveryPart, TrailerThatFailsItsCheck) {
  // Its CRC-32, 892BE3EA, has letters to lower.
  const std::string part = with_crc16(example_text) + "DATA";
  // The accumulator a reader would have after these bytes; recovery_trailer_bytes complements it
  // back to their finished CRC-32.
  const std::uint32_t acc = ~testing::reference_crc32(part);
  char line[16];
  std::snprintf(line, sizeof line, "%08X\n", testing::reference_crc32(part));
  const std::string good = line;
  std::string lower = good;
  for (char& c : lower)
    if (c >= 'A' && c <= 'F') c += 'a' - 'A';
  // In the second row the last digit, A, becomes 0; the condition keeps it different should the
  // right digit be 0 itself. The row without LF still has nine bytes, ending in a blank, while the
  // one cut short is filled up with 0xFF.
  struct {
    const char* what;
    std::string trailer;
    bool holds;
  } cases[] = {
      {"the CRC-32", good, true},
      {"another CRC-32",
       good.substr(0, 7) + (good[7] == '0' ? "1" : "0") + "\n", false},
      {"without LF", good.substr(0, 8) + " ", false},
      {"in lower case", lower, false},
      {"cut short", good.substr(0, 8), false},
      {"missing", "", false},
  };
  for (const auto& c : cases) {
    // The file holds the trailer alone, as acc stands for all the bytes in front of it.
    read_from file(c.trailer);
    EXPECT_EQ(c.holds, read_recovery_trailer(file.in(), acc)) << c.what;
  }
}

}  // namespace
}  // namespace qx
