#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qx {

// The AUTOBIN block in front of a part: an optional title line, the
// signature line and the "#BIN#" line that announces length, CRC-16, date
// and name of the bytes behind it.

/// "<sep><sep>Part 03h of 05h of "name" (splitsize 5000):<sep><sep>".
std::string bin_title_line(const std::string& line_sep, unsigned part_number,
                           unsigned part_count, const std::string& header_name,
                           std::int32_t split_size);

/// The same for recovery part k of count: "<sep><sep>Recovery part 01h of
/// 04h of "name" (splitsize 5000):<sep><sep>".
std::string bin_recovery_title_line(const std::string& line_sep,
                                    unsigned recovery_number,
                                    unsigned recovery_count,
                                    const std::string& header_name,
                                    std::int32_t split_size);

/// "<QX2.00g/20000310 by VORNIK>" and the line separator.
std::string bin_signature_line(const std::string& line_sep);

/// "#BIN#<length>#|00000#$<date>#<name>\r": the CRC field is left at five
/// zeros and filled in once the bytes behind the line are known. The line
/// ends in a lone CR whatever the line separator is.
std::string bin_line(std::int64_t length, std::uint32_t dos_time,
                     const std::string& name);

/// Offset of the five-digit CRC field within a bin_line.
std::size_t bin_crc_field_offset(const std::string& bin_line);

/// The CRC field: five decimal digits with leading zeros.
std::string bin_crc_field(std::uint16_t crc);

/// The AUTOBIN lines in front of a wrapped file of length bytes: lead (the
/// send command and the title line, as far as there are any), the
/// signature line and the "#BIN#" line, with its CRC field at five zeros.
struct bin_front {
  std::string bytes;
  std::int64_t crc_field = 0;      // the CRC field's offset in bytes
  std::int64_t signature_end = 0;  // the offset behind the signature line
};

bin_front bin_front_of(std::string lead, const std::string& line_sep,
                       std::int64_t length, std::uint32_t dos_time,
                       const std::string& name);

/// The CRC field for the bytes behind the "#BIN#" line, which cover them
/// all: head, then data_length bytes whose CRC-16 is data_crc16, then tail.
std::string bin_crc_field_for(std::string_view head, std::uint16_t data_crc16,
                              std::int64_t data_length, std::string_view tail);

/// Filler behind a part in a common upload file, so that about 256 bytes
/// separate the end of one part from the next "#BIN#": P = 256 - bin_offset
/// bytes of space lines ended by CR, none when P <= 0.
std::string bin_padding(std::int64_t bin_offset);

}  // namespace qx
