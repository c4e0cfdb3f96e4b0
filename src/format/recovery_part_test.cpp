#include "format/recovery_part.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "files/names.h"
#include "files/streams.h"
#include "format/crc.h"
#include "format/part_reader.h"
#include "support/memory_file_system.h"
#include "support/reference_parts.h"

namespace qx {

// Failures show the values, not the bytes of the record.
void PrintTo(const recovery_header& h, std::ostream* os) {
  *os << "{" << h.recovery_number << "/" << h.recovery_count << ", "
      << h.part_count << " x " << h.split_size << " for " << h.total_length
      << ", \"" << h.file_name << "\", \"" << h.timestamp_text << "\", "
      << std::hex << h.whole_file_crc << std::dec << "}";
}

namespace {

using namespace std::string_literals;

// A header text with its NUL and its CRC-16 line, as the writer ends it.
std::string with_crc16(const std::string& text) {
  const std::string covered = text + '\0';
  char line[8];
  std::snprintf(line, sizeof line, "%04X\n", testing::reference_crc16(covered));
  return covered + line;
}

// report.pdf: 95000 bytes cut into ten parts of 10000 bytes, the first of
// four recovery parts.
const std::string example_text =
    ">QXR<\n01\n04\n0A\n10000\n95000\nreport.pdf\n20261222140000\n"
    "1A2B3C4D\n.QX V2.00g (20000310)\n";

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

TEST(RecoveryPart, HeaderOfTheExample) {
  const std::string bytes = recovery_header_bytes(example_header());
  EXPECT_EQ(example_text.size() + 6, bytes.size());
  EXPECT_EQ(with_crc16(example_text), bytes);
  // The same line from Python's binascii.crc_hqx (the augmented form: that
  // of all but the last two bytes, xor those two bytes big-endian).
  EXPECT_EQ(example_text + '\0' + "DE73\n", bytes);
  // The CRC-16 line covers the text and its NUL.
  EXPECT_EQ(example_text + '\0', bytes.substr(0, example_text.size() + 1));
}

TEST(RecoveryPart, TrailerIsTheCrc32OfEverythingBefore) {
  const std::string part =
      recovery_header_bytes(example_header()) + std::string(10000, 'Q');
  const std::uint32_t acc = crc32_fold(0xFFFFFFFFu, part.data(), part.size());
  char line[16];
  std::snprintf(line, sizeof line, "%08X\n", testing::reference_crc32(part));
  EXPECT_EQ(line, recovery_trailer_bytes(acc));
  EXPECT_EQ(recovery_trailer_size,
            static_cast<std::int64_t>(recovery_trailer_bytes(acc).size()));
}

TEST(RecoveryPart, ReadsTheExampleAndStandsAtItsData) {
  const std::string header = with_crc16(example_text);
  read_from file(header + "DATA");
  recovery_header read;
  std::uint32_t acc = 0;
  ASSERT_EQ(recovery_read_result::accepted,
            read_recovery_header(file.in(), read, acc));
  EXPECT_EQ(example_header(), read);
  EXPECT_EQ(testing::reference_crc32(header), ~acc);
  EXPECT_EQ(static_cast<std::int64_t>(header.size()), file.in().position());
  EXPECT_EQ('D', file.in().get());
}

TEST(RecoveryPart, IsNoDataPart) {
  // The data part reader sees ">Q" and then no "X<": not a part file.
  read_from file(recovery_header_bytes(example_header()));
  ASSERT_EQ(part_style::new_style, read_part_style(file.in()));
  part_header h;
  EXPECT_EQ(header_result::not_a_part_file, read_part_header(file.in(), h));
}

// The example text with one line put in place of another.
std::string example_with(const std::string& from, const std::string& to) {
  std::string text = example_text;
  const std::size_t at = text.find(from);
  EXPECT_NE(std::string::npos, at) << from;
  return text.replace(at, from.size(), to);
}

TEST(RecoveryPart, RejectedHeaders) {
  const std::string good = with_crc16(example_text);
  std::string bad_crc = good;
  bad_crc[bad_crc.size() - 2] ^= 1;
  std::string lower_crc = good;  // DE73
  for (std::size_t i = lower_crc.size() - 5; i < lower_crc.size(); ++i)
    if (lower_crc[i] >= 'A' && lower_crc[i] <= 'F') lower_crc[i] += 'a' - 'A';
  const auto not_a = recovery_read_result::not_a_recovery_part;
  const auto corrupted = recovery_read_result::corrupted_header;
  struct {
    const char* what;
    std::string bytes;
    recovery_read_result result;
  } cases[] = {
      {"no bytes", "", not_a},
      {"another magic", with_crc16(example_with(">QXR<", ">QXS<")), not_a},
      {"lower-case magic", with_crc16(example_with(">QXR<", ">qxr<")), not_a},
      {"a data part's magic",
       with_crc16(">QX<\n01\n0A\n10000\n95000\nreport.pdf\n20261222140000\n"
                  ".QX V2.00g (20000310)\n"),
       not_a},
      {"magic cut short", ">QXR", not_a},
      {"bad CRC-16", bad_crc, corrupted},
      {"CRC-16 in lower case", lower_crc == good ? good + "x" : lower_crc,
       corrupted},
      {"CRC-16 line without LF", good.substr(0, good.size() - 1) + " ",
       corrupted},
      {"magic line longer", with_crc16(example_with(">QXR<", ">QXR<<")),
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
      {"ends behind the magic line", ">QXR<\n", corrupted},
      {"ends before the NUL", example_text, corrupted},
      {"ends behind the NUL", example_text + '\0', corrupted},
      {"ends in the CRC-16 line", good.substr(0, good.size() - 2), corrupted},
  };
  for (const auto& c : cases) {
    recovery_header h = example_header();
    h.file_name = "untouched";
    const recovery_header before = h;
    EXPECT_EQ(c.result, read_header_of(c.bytes, h)) << c.what;
    EXPECT_EQ(before, h) << c.what << ": a rejected header changes nothing";
  }
}

TEST(RecoveryPart, RoundTripsEdgeValues) {
  auto with = [](std::uint32_t number, std::uint32_t count, std::uint32_t parts,
                 std::int32_t split, std::int32_t length, std::string name,
                 std::string time) {
    recovery_header h;
    h.recovery_number = number;
    h.recovery_count = count;
    h.part_count = parts;
    h.split_size = split;
    h.total_length = length;
    h.file_name = std::move(name);
    h.timestamp_text = std::move(time);
    h.whole_file_crc = 0xFFFFFFFFu;
    return h;
  };
  const recovery_header cases[] = {
      with(64, 64, 255, 4999, 255 * 4999, "set.bin", ""),
      with(1, 1, 255, 4999, 254 * 4999 + 1, "odd.bin", "19991231235959"),
      with(1, 1, 1, 1, 1, "a", "20000310120000"),
      with(2, 3, 1, INT32_MAX, INT32_MAX, "big.iso", ""),
      with(7, 64, 2, 3, 6, std::string(name_text_limit, 'l'), "20261222140000"),
      with(1, 2, 3, 5, 11, "C:\\x/../y z.txt", ""),
  };
  for (const recovery_header& h : cases) {
    const std::string header = recovery_header_bytes(h);
    const std::string data(static_cast<std::size_t>(std::min<std::int64_t>(
                               recovery_data_size(h.split_size), 6000)),
                           '\x5A');
    const std::uint32_t acc = crc32_fold(0xFFFFFFFFu, (header + data).data(),
                                         header.size() + data.size());
    read_from file(header + data + recovery_trailer_bytes(acc));
    recovery_header read;
    std::uint32_t read_acc = 0;
    ASSERT_EQ(recovery_read_result::accepted,
              read_recovery_header(file.in(), read, read_acc))
        << h.file_name;
    EXPECT_EQ(h, read);
    EXPECT_EQ(testing::reference_crc32(header), ~read_acc);
    std::string back(data.size(), '\0');
    ASSERT_EQ(data.size(), file.in().read(back.data(), back.size()));
    read_acc = crc32_fold(read_acc, back.data(), back.size());
    EXPECT_TRUE(read_recovery_trailer(file.in(), read_acc)) << h.file_name;
  }
}

TEST(RecoveryPart, TrailerThatFailsItsCheck) {
  // Its CRC-32, 892BE3EA, has letters to lower.
  const std::string part = with_crc16(example_text) + "DATA";
  const std::uint32_t acc = ~testing::reference_crc32(part);
  char line[16];
  std::snprintf(line, sizeof line, "%08X\n", testing::reference_crc32(part));
  const std::string good = line;
  std::string lower = good;
  for (char& c : lower)
    if (c >= 'A' && c <= 'F') c += 'a' - 'A';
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
    read_from file(c.trailer);
    EXPECT_EQ(c.holds, read_recovery_trailer(file.in(), acc)) << c.what;
  }
}

}  // namespace
}  // namespace qx
