/*
 * Checks the conversions between packed value, text and seconds with tables of rows, then reads
 * and sets the times of real files. Tests whose results depend on the time zone use the FileTime
 * fixture, which fixes the zone; those that only shift bits or print digits are plain tests.
 * Failures of single file operations come from a faulty_file_system wrapped around the native one.
 * Many rows share the moment 2000-02-24 14:07:36, packed as 0x285870F2, so the tables can be read
 * against each other.
 */
#include "files/filetime.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "files/native_file_system.h"
#include "support/faulty_file_system.h"
#include "support/scratch_dir.h"

namespace qx {
namespace {

using testing::faulty_file_system;
using testing::get_mtime;
using testing::op;
using testing::read_file;
using testing::scratch_dir;
using testing::set_mtime;
using testing::write_file;

// 2000-02-24 14:07:36 in Central European winter time, 13:07:36 UTC.
constexpr std::int64_t feb_24_2000 = 951397656;

// Runs the test in Central European time, which has summer time, and gives
// the previous zone back afterwards.
class FileTime : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    if (had_tz_) old_tz_ = tz;
#if defined(_WIN32)
    // Windows' C library reads no zone files, only TZ's own rule.
    bool have_zone = false;
#else
    // Without the zone file the rule string stands in. In it "-1" means one hour east of UTC, and
    // summer time runs from the last Sunday in March to the last Sunday in October.
    bool have_zone = ::access("/usr/share/zoneinfo/Europe/Berlin", R_OK) == 0;
#endif
    ::setenv("TZ", have_zone ? "Europe/Berlin" : "CET-1CEST,M3.5.0,M10.5.0/3",
             1);
    ::tzset();
  }
  void TearDown() override {
    // A TZ that was unset is removed again rather than set to an empty string, which is a
    // different setting.
    if (had_tz_)
      ::setenv("TZ", old_tz_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  bool had_tz_ = false;
  std::string old_tz_;
};

// The rows pair values that fit with values just past a field's width. Second 37 halves to 18 and
// packs like 36; 1979 wraps to 127, the same year bits as 2107; month 16 keeps only its low four
// bits and becomes 0.
TEST(PackDosTime, CutsEveryValueToItsField) {
  EXPECT_EQ(0x285870F2u, pack_dos_time(2000, 2, 24, 14, 7, 36));
  EXPECT_EQ(0x285870F2u, pack_dos_time(2000, 2, 24, 14, 7, 37));
  EXPECT_EQ(0x00210000u, pack_dos_time(1980, 1, 1, 0, 0, 0));
  EXPECT_EQ(0xFF9FBF7Du, pack_dos_time(2107, 12, 31, 23, 59, 58));
  EXPECT_EQ(0xFE210000u, pack_dos_time(1979, 1, 1, 0, 0, 0));
  EXPECT_EQ(0x00210000u, pack_dos_time(2108, 1, 1, 0, 0, 0));
  EXPECT_EQ(0x280A0000u, pack_dos_time(2000, 16, 10, 0, 0, 0));
  // 2128 wraps to 2000, month 33 to 1, day 33 to 1, minute and second 64
  // to 0; hour 31 fits.
  EXPECT_EQ(0x2821F800u, pack_dos_time(2128, 33, 33, 31, 64, 64));
}

// Printing does not validate: all bits set give year 127 + 1980 = 2107, month 15, day 31, hour 31,
// minute 63 and second 62, and a zero value prints month and day as 00.
TEST(TimestampText, PrintsEveryPackedField) {
  struct row {
    std::uint32_t packed;
    const char* text;
  };
  const row rows[] = {
      {0x285870F2, "20000224140736"}, {0x00000000, "19800000000000"},
      {0x00210000, "19800101000000"}, {0xFF9FBF7D, "21071231235958"},
      {0xFFFFFFFF, "21071531316362"},
  };
  for (const row& r : rows) EXPECT_EQ(r.text, timestamp_text_of(r.packed));
}

// A packed value of 0xFFFFFFFF beside a non-empty text shows that none of its bits reach the
// result, even when the text is short: "2000" gives month, day and time 0. In "2000031014x7 6" the
// minute field starts with a letter and the second field with a space, so both are 0 while hour 14
// stays. The last row views 8 characters of a longer literal, so reading past the view would bring
// in the time.
TEST(TimestampText, FieldsReplaceThoseOfThePackedValue) {
  struct row {
    std::string_view text;
    std::uint32_t packed, want;
  };
  const row rows[] = {
      {"20000224140736", 0, 0x285870F2},
      {"20000310140737", 0xFFFFFFFF, 0x286A70F2},  // odd second
      {"20001310140736", 0, 0x29AA70F2},           // month 13 fits 4 bits
      {"20001610140736", 0, 0x280A70F2},           // month 16 does not
      {"19800101000000", 0, 0x00210000},
      {"21071231235958", 0, 0xFF9FBF7D},
      {"19790101000000", 0, 0xFE210000},  // the year wraps in 7 bits
      {"21080101000000", 0, 0x00210000},
      {"", 0x12345678, 0x12345678},
      {"", 0, 0},
      // Texts that are not 14 digits: each field from its own characters.
      {"2000", 0xFFFFFFFF, 0x28000000},
      {"200003101407", 0xFFFFFFFF, 0x286A70E0},
      {"20000310140737999", 0, 0x286A70F2},
      {"2000031014x7 6", 0, 0x286A7000},
      {std::string_view("20000310140736", 8), 0xFFFFFFFF, 0x286A0000},
  };
  for (const row& r : rows)
    EXPECT_EQ(r.want, packed_from_timestamp_text(r.text, r.packed)) << r.text;
}

// The July row is 10:00 UTC and packs as 12:00, so it fails if summer time is ignored. Around both
// ends of the range the rows step by a second or two: 315529202 is the first moment that differs
// from the held value, as one unit of the packed form is two seconds.
TEST_F(FileTime, PacksTheLocalTimeOfAMoment) {
  struct row {
    std::int64_t seconds;
    std::uint32_t packed;
  };
  const row rows[] = {
      {feb_24_2000, 0x285870F2},
      {feb_24_2000 + 1, 0x285870F2},
      {962445600, 0x28E16000},  // 2000-07-01 12:00:00, summer time
      {315529200, 0x00210000},  // 1980-01-01 00:00:00
      {315529202, 0x00210001},
      {315529199, 0x00210000},  // before 1980: held at the start
      {0, 0x00210000},
      {-1000000000000, 0x00210000},
      {4354815598, 0xFF9FBF7D},  // 2107-12-31 23:59:58
      {4354815600, 0xFF9FBF7D},  // after 2107: held at the end
      {1000000000000000, 0xFF9FBF7D},
  };
  for (const row& r : rows)
    EXPECT_EQ(r.packed, dos_time_from_unix(r.seconds)) << r.seconds;
}

// Each refused row breaks one rule, mostly by the smallest step: hour 24, minute 60, second 60,
// April 31. The leap year rows cover 2000 (divisible by 400, accepted), 2001 and 2100 (divisible
// by 100 only, refused).
TEST_F(FileTime, MomentOfAPackedTimeThatNamesARealDate) {
  struct row {
    std::uint32_t packed;
    std::optional<std::int64_t> seconds;
  };
  const row rows[] = {
      {0x285870F2, feb_24_2000},  {0x28E16000, 962445600},
      {0x00210000, 315529200},    {0xFF9FBF7D, 4354815598},
      {0x285D0000, 951778800},                                 // 2000-02-29
      {0x00000000, std::nullopt}, {0x28400000, std::nullopt},  // month 2, day 0
      {0x29AA0000, std::nullopt},                              // month 13
      {0x285E0000, std::nullopt},                              // 2000-02-30
      {0x2A5D0000, std::nullopt},                              // 2001-02-29
      {0xF05D0000, std::nullopt},                              // 2100-02-29
      {0x289F0000, std::nullopt},                              // 2000-04-31
      {0x2858C000, std::nullopt},                              // hour 24
      {0x28580780, std::nullopt},                              // minute 60
      {0x2858001E, std::nullopt},                              // second 60
  };
  for (const row& r : rows)
    EXPECT_EQ(r.seconds, unix_from_dos_time(r.packed)) << std::hex << r.packed;
  // The last day of a 30-day month at the last time that can be packed is still accepted, which
  // pins the upper limits from the inside.
  EXPECT_TRUE(unix_from_dos_time(0x289EBF7D).has_value());  // 04-30 23:59:58
}

// The first row's file time is an odd second, so text and value both show 36, not 37. The last row
// is 1970, held at the start of 1980.
TEST_F(FileTime, GetReadsTheTimeOfAFile) {
  scratch_dir scratch;
  write_file("a.txt", "data");
  native_file_system files;
  struct row {
    std::int64_t mtime;
    const char* text;
    std::uint32_t packed;
  };
  const row rows[] = {
      {feb_24_2000 + 1, "20000224140736", 0x285870F2},
      {962445600, "20000701120000", 0x28E16000},
      {0, "19800101000000", 0x00210000},
  };
  for (const row& r : rows) {
    set_mtime("a.txt", r.mtime);
    // Fresh outputs for every row, so a result left from the row before cannot pass.
    std::string text;
    std::uint32_t packed = 0;
    ASSERT_EQ(filetime_result::ok, get_filetime(files, "a.txt", text, packed));
    EXPECT_EQ(r.text, text);
    EXPECT_EQ(r.packed, packed);
  }
}

TEST_F(FileTime, GetLeavesTextAndValueOnFailure) {
  scratch_dir scratch;
  write_file("a.txt", "data");
  native_file_system real;
  faulty_file_system files(real);
  std::string text = "untouched";
  std::uint32_t packed = 7;
  EXPECT_EQ(filetime_result::cannot_open,
            get_filetime(files, "missing", text, packed));
  // Drops what the call for the missing file logged, so that the count below covers the second
  // call alone.
  files.clear_log();
  files.fail_nth({op::modification_time}, 1);
  EXPECT_EQ(filetime_result::failed,
            get_filetime(files, "a.txt", text, packed));
  EXPECT_EQ("untouched", text);
  EXPECT_EQ(7u, packed);
  // Open, read the time, close: the file is closed even though reading its time failed. ASSERT
  // stops the test before a shorter log would be indexed.
  ASSERT_EQ(3u, files.log().size());
  EXPECT_EQ(op::close, files.log()[2].kind);

  // The time is read by then: an error on closing loses nothing.
  files.fail_nth({op::close}, 1);
  EXPECT_EQ(filetime_result::ok, get_filetime(files, "a.txt", text, packed));
}

// Sets the time of the file path names through an open file.
filetime_result set_filetime_of(file_system& files, const std::string& path,
                                std::uint32_t packed, std::string_view text) {
  std::unique_ptr<file> f = files.open_read(path);
  // EXPECT rather than ASSERT, since ASSERT returns without a value and so works only in void
  // functions.
  EXPECT_NE(nullptr, f) << path;
  return f ? set_filetime(*f, packed, text) : filetime_result::cannot_open;
}

// The second row passes a packed value that names no date, which must not matter beside a text;
// its odd second 37 is stored as 36, so it sets the same moment as the third row's packed value.
TEST_F(FileTime, SetGivesTheFileTheTimeOfTextOrValue) {
  scratch_dir scratch;
  write_file("a.txt", "contents");
  native_file_system files;
  struct row {
    std::uint32_t packed;
    std::string_view text;
    std::int64_t mtime;
  };
  const row rows[] = {
      {0, "20000224140736", feb_24_2000},
      {0xFFFFFFFF, "20000310140737", 952693656},
      {0x286A70F2, "", 952693656},
      {0, "20000701120000", 962445600},
  };
  for (const row& r : rows) {
    // A time that no row expects, so a call that does nothing cannot pass.
    set_mtime("a.txt", 1234567890);
    ASSERT_EQ(filetime_result::ok,
              set_filetime_of(files, "a.txt", r.packed, r.text));
    EXPECT_EQ(r.mtime, get_mtime("a.txt")) << r.text;
  }
  EXPECT_EQ("contents", read_file("a.txt"));

  // Reading back the last row's summer time closes the circle from text to file to text.
  std::string text;
  std::uint32_t packed = 0;
  get_filetime(files, "a.txt", text, packed);
  EXPECT_EQ("20000701120000", text);
}

// With packed 0, the empty text gives month 0, as "2000" does; the other two name month 13 and
// February 30. Each must report ok and leave the preset time alone.
TEST_F(FileTime, SetKeepsTheTimeForAValueThatNamesNoDate) {
  scratch_dir scratch;
  write_file("a.txt", "contents");
  native_file_system files;
  const std::string_view texts[] = {"", "20001310140736", "20000230000000",
                                    "2000"};
  for (std::string_view text : texts) {
    set_mtime("a.txt", 1234567890);
    EXPECT_EQ(filetime_result::ok, set_filetime_of(files, "a.txt", 0, text));
    EXPECT_EQ(1234567890, get_mtime("a.txt")) << text;
  }
}

// The text must name a real date: otherwise set_filetime returns ok without reaching the operation
// that is made to fail.
TEST_F(FileTime, SetReportsAFailure) {
  scratch_dir scratch;
  write_file("a.txt", "contents");
  native_file_system real;
  faulty_file_system files(real);
  files.fail_nth({op::set_modification_time}, 1);
  EXPECT_EQ(filetime_result::failed,
            set_filetime_of(files, "a.txt", 0, "20000224140736"));
}

}  // namespace
}  // namespace qx
