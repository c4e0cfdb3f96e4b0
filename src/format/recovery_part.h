#pragma once

#include <cstdint>
#include <string>

#include "files/streams.h"

namespace qx {

// A recovery part, name.r01 ... name.rNN beside the data parts, holds one
// recovery block of its set (see erasure_code.h) and everything that ties
// it to the set without any data part:
//
//   >QXR<                    the magic line
//   01                       its recovery number, two upper-case hex digits
//   04                       the recovery count, the same
//   0A                       the data part count, the same
//   10000                    the split size, decimal
//   123456                   the file's length, decimal
//   name.txt                 the file name, as data parts carry it
//   20261222140000           the timestamp, 14 digits or empty
//   1A2B3C4D                 the whole file's CRC-32, 8 upper-case hex digits
//   .QX V2.00g (20000310)    the version stamp of the data parts' headers
//   NUL
//   XXXX                     CRC-16 of the lines above and the NUL
//   recovery data            recovery_data_size(split size) bytes
//   XXXXXXXX                 CRC-32 of every byte before this line
//
// Every line ends in LF; the CRCs are those of the data parts' headers and
// trailers.

/// The values of a recovery part's header.
struct recovery_header {
  std::uint32_t recovery_number = 0;  // 1 .. recovery_count
  std::uint32_t recovery_count = 0;   // 1 .. max_recovery_blocks
  std::uint32_t part_count = 0;       // 1 .. 255
  std::int32_t split_size = 0;
  std::int32_t total_length = 0;
  std::string file_name;
  std::string timestamp_text;        // 14 digits, or empty
  std::uint32_t whole_file_crc = 0;  // the finished CRC-32

  friend bool operator==(const recovery_header&,
                         const recovery_header&) = default;
};

/// The extension of recovery part k: ".r" and the low byte of k as two
/// lower-case hex digits; and the same in capitals.
std::string recovery_file_suffix(unsigned k);
std::string upper_recovery_file_suffix(unsigned k);

/// The bytes of recovery data: the split size rounded up to an even count,
/// the code's words being two bytes.
std::int64_t recovery_data_size(std::int32_t split_size);

/// Everything in front of the recovery data: the header text, its NUL and
/// the CRC-16 line.
std::string recovery_header_bytes(const recovery_header& header);

/// The CRC-32 line behind the data, from the CRC-32 accumulator (started
/// at 0xFFFFFFFF, not complemented) over the header bytes and the data.
std::string recovery_trailer_bytes(std::uint32_t part_acc);

inline constexpr std::int64_t recovery_trailer_size = 9;

/// Reads the CRC-32 line behind the data: true when it is the line
/// recovery_trailer_bytes(part_acc) gives, part_acc being the accumulator
/// after the header bytes and the data.
bool read_recovery_trailer(input_stream& in, std::uint32_t part_acc);

enum class recovery_read_result {
  accepted,
  not_a_recovery_part,  // another magic: a data part, or no part at all
  corrupted_header,     // the magic, but a header that fails its checks
};

/// Reads a recovery header from the stream's start, magic included. On
/// acceptance the stream stands at the first data byte, header holds the
/// values read and part_acc the CRC-32 accumulator over the bytes read so
/// far. A header is accepted only when its CRC-16 holds and its values
/// describe a set qx can write: counts and numbers in range, and a length
/// that needs part_count parts of split_size bytes.
recovery_read_result read_recovery_header(input_stream& in,
                                          recovery_header& header,
                                          std::uint32_t& part_acc);

}  // namespace qx
