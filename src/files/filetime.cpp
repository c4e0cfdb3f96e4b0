/*
 * Converts a file's time between three forms: seconds since the epoch, a packed 32-bit local time
 * and 14 digits of text. Reading a file goes from seconds to packed to text, so the text shows the
 * even second that the packed form keeps; setting goes from text to packed to seconds. Both steps
 * that involve seconds use the C library's local time and so depend on the current time zone.
 * Packing cuts values without checking them; unix_from_dos_time decides whether a packed value
 * names a real date.
 */
#include "files/filetime.h"

#include <algorithm>
#include <ctime>
#include <memory>

namespace qx {
namespace {

// Fields as unpacked, not validated: the bit widths let through month 0 or 15, day 0, hour 31,
// minute 63 and second 62.
struct dos_fields {
  int year, month, day, hour, minute, second;
};

dos_fields unpack(std::uint32_t packed) {
  std::uint32_t date = packed >> 16;
  std::uint32_t time = packed & 0xFFFF;
  // For 0x285870F2 the date half 0x2858 gives 20 + 1980 = 2000, month 2, day 24; the time half
  // 0x70F2 gives 14:07 and 18 * 2 = 36 seconds.
  return {static_cast<int>((date >> 9) & 0x7F) + 1980,
          static_cast<int>((date >> 5) & 0x0F),
          static_cast<int>(date & 0x1F),
          static_cast<int>((time >> 11) & 0x1F),
          static_cast<int>((time >> 5) & 0x3F),
          static_cast<int>(time & 0x1F) * 2};
}

constexpr std::uint32_t earliest = 0x00210000;  // 1980-01-01 00:00:00
constexpr std::uint32_t latest = 0xFF9FBF7D;    // 2107-12-31 23:59:58

// month must be 1 to 12, since it indexes the table.
int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

void append_digits(std::string& text, int value, int width) {
  // Four places suffice for the widest field, the year. Filling from the right pads with zeros, so
  // 7 in width 2 becomes "07".
  char digits[4];
  for (int i = width - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  text.append(digits, static_cast<std::size_t>(width));
}

// The number that the leading digits of text[start, start + length) form;
// 0 when there are none, or the field lies beyond the text.
int field_value(std::string_view text, std::size_t start, std::size_t length) {
  // substr throws for a start beyond the end, but merely shortens a length that runs past it.
  if (start >= text.size()) return 0;
  int value = 0;
  for (char c : text.substr(start, length)) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::uint32_t pack_dos_time(int year, int month, int day, int hour, int minute,
                            int second) {
  // Unsigned arithmetic wraps instead of overflowing; the masks keep the
  // low bits, as two's complement would.
  auto bits = [](int value, std::uint32_t mask) {
    return static_cast<std::uint32_t>(value) & mask;
  };
  // 1979 wraps to 127 here and reads back as 2107, so a caller that wants clamping must do it
  // first.
  std::uint32_t date = (static_cast<std::uint32_t>(year) - 1980u) & 0x7F;
  date = date << 9 | bits(month, 0x0F) << 5 | bits(day, 0x1F);
  std::uint32_t time =
      bits(hour, 0x1F) << 11 | bits(minute, 0x3F) << 5 | bits(second / 2, 0x1F);
  return date << 16 | time;
}

std::string timestamp_text_of(std::uint32_t packed) {
  dos_fields f = unpack(packed);
  std::string text;
  text.reserve(14);
  append_digits(text, f.year, 4);
  append_digits(text, f.month, 2);
  append_digits(text, f.day, 2);
  append_digits(text, f.hour, 2);
  append_digits(text, f.minute, 2);
  append_digits(text, f.second, 2);
  return text;
}

std::uint32_t packed_from_timestamp_text(std::string_view text,
                                         std::uint32_t packed) {
  if (text.empty()) return packed;
  return pack_dos_time(field_value(text, 0, 4), field_value(text, 4, 2),
                       field_value(text, 6, 2), field_value(text, 8, 2),
                       field_value(text, 10, 2), field_value(text, 12, 2));
}

std::uint32_t dos_time_from_unix(std::int64_t seconds) {
  std::time_t moment = static_cast<std::time_t>(seconds);
  std::tm local;
#if defined(_WIN32)
  bool converted = ::localtime_s(&local, &moment) == 0;
#else
  bool converted = ::localtime_r(&moment, &local) != nullptr;
#endif
  if (!converted) return seconds < 0 ? earliest : latest;
  int year = local.tm_year + 1900;
  if (year < 1980) return earliest;
  if (year > 2107) return latest;
  // A leap second (60) has no place in the packed form.
  return pack_dos_time(year, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min, std::min(local.tm_sec, 59));
}

std::optional<std::int64_t> unix_from_dos_time(std::uint32_t packed) {
  dos_fields f = unpack(packed);
  // mktime would turn 2000-02-30 into March 1, so such fields are refused first. The month is
  // tested before days_in_month uses it as an index.
  if (f.month < 1 || f.month > 12 || f.day < 1 ||
      f.day > days_in_month(f.year, f.month) || f.hour > 23 || f.minute > 59 ||
      f.second > 59)
    return std::nullopt;
  std::tm local{};
  local.tm_year = f.year - 1900;
  local.tm_mon = f.month - 1;
  local.tm_mday = f.day;
  local.tm_hour = f.hour;
  local.tm_min = f.minute;
  local.tm_sec = f.second;
  local.tm_isdst = -1;  // whether summer time applies is for the zone to say
  std::time_t moment = std::mktime(&local);
  // With years from 1980 on, -1 cannot be a real result here, only a failure.
  if (moment == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(moment);
}

filetime_result get_filetime(file_system& files, const std::string& path,
                             std::string& text, std::uint32_t& packed) {
  std::unique_ptr<file> f = files.open_read(path);
  if (!f) return filetime_result::cannot_open;
  std::optional<std::int64_t> seconds = f->modification_time();
  // Nothing was written, so an error that close reports loses nothing.
  f->close();
  if (!seconds) return filetime_result::failed;
  // Both outputs are assigned only after the last point of failure.
  packed = dos_time_from_unix(*seconds);
  text = timestamp_text_of(packed);
  return filetime_result::ok;
}

filetime_result set_filetime(file& f, std::uint32_t packed,
                             std::string_view text) {
  std::optional<std::int64_t> seconds =
      unix_from_dos_time(packed_from_timestamp_text(text, packed));
  bool ok = !seconds || f.set_modification_time(*seconds);
  return ok ? filetime_result::ok : filetime_result::failed;
}

}  // namespace qx
