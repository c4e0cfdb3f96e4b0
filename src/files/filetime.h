#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_system.h"

namespace qx {

// A DOS packed date and time is one 32-bit value of local time: the date
// word in the high half (year - 1980 in bits 15-9, month 8-5, day 4-0), the
// time word in the low half (hour 15-11, minute 10-5, second / 2 4-0).

/// Packs a broken-down local time; every value is cut to its field's width.
std::uint32_t pack_dos_time(int year, int month, int day, int hour, int minute,
                            int second);

/// The 14-digit YYYYMMDDhhmmss text of a packed value.
std::string timestamp_text_of(std::uint32_t packed);

/// The packed value of a timestamp text, its fields replacing those of
/// packed; an empty text gives packed unchanged. Each field is read from its
/// own characters (year 0-3, month 4-5, day 6-7, hour 8-9, minute 10-11,
/// second 12-13) as the number its leading digits form, 0 when it has none
/// or lies beyond a shorter text; characters after the 14th are ignored.
/// Every value is cut to its field's width. Never reads beyond text.
std::uint32_t packed_from_timestamp_text(std::string_view text,
                                         std::uint32_t packed);

/// The packed local time of a moment (seconds since the epoch). Moments
/// before 1980 or after 2107 are held at the nearest end of that range.
std::uint32_t dos_time_from_unix(std::int64_t seconds);

/// The moment a packed local time names; nullopt when it names no real date
/// and time (month or day 0, month above 12, day beyond the month's end,
/// hour above 23, minute above 59, second above 59).
std::optional<std::int64_t> unix_from_dos_time(std::uint32_t packed);

enum class filetime_result { ok, cannot_open, failed };

/// Reads a file's modification time into its packed value and text. On
/// cannot_open (nothing is to be told) and failed (to be told) both
/// stay untouched.
filetime_result get_filetime(file_system& files, const std::string& path,
                             std::string& text, std::uint32_t& packed);

/// Sets an open file's modification time from text (when not empty) or
/// packed. A value that names no real date leaves the time as it is and is
/// ok; failed when setting the time failed (to be told).
filetime_result set_filetime(file& f, std::uint32_t packed,
                             std::string_view text);

}  // namespace qx
