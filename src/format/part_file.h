#pragma once

#include <cstdint>
#include <string>

#include "files/streams.h"

namespace qx {

/// The values of a new-style part header.
struct part_header {
  std::uint32_t part_number = 0;
  std::uint32_t part_count = 0;
  std::int32_t split_size = 0;
  std::int32_t total_length = 0;
  std::string file_name;
  std::string timestamp_text;  // 14 digits, or empty
};

/// The word that opens an old-style part: the bytes "ie".
inline constexpr std::uint16_t old_part_magic = 0x6569;

/// The first two bytes of a new-style part, ">Q" of ">QX<", read as a
/// little-endian word.
inline constexpr std::uint16_t new_part_magic = 0x513E;

/// The last line of every new-style header text, with the version stamp:
/// ".QX V2.00g (20000310)" and LF.
std::string part_signature_line();

/// The header buffer of writer and reader: the header text and its NUL.
inline constexpr std::size_t part_header_buffer = 1024;

/// The extension of file k of a set: a dot, the letter and the low byte
/// of k as two hex digits, in capitals when the letter is one.
std::string set_file_suffix(char letter, unsigned k);

/// The extension of part k of a set: ".b" and the low byte of k as two
/// lower-case hex digits.
std::string part_file_suffix(unsigned k);

/// The same in capitals, as DOS stored it: ".B" and two upper-case digits.
std::string upper_part_file_suffix(unsigned k);

/// Name of part k of a set: base and part_file_suffix(k).
std::string part_file_name(const std::string& base, unsigned k);

/// The eight LF-ended lines of a new-style header, without its NUL.
std::string part_header_text(const part_header& header);

/// Everything in front of the data of a new-style part: the header text,
/// its NUL and the header CRC line (the CRC-16 covers the NUL too).
std::string part_header_bytes(const part_header& header);

/// The two CRC-32 lines behind a new-style part's data, from the running
/// whole-file accumulator and the part accumulator after the data.
std::string part_trailer_bytes(std::uint32_t whole_file_acc,
                               std::uint32_t part_acc);

/// Bytes of a new-style part behind the data: the two CRC-32 lines.
inline constexpr std::int64_t part_trailer_size = 18;

/// The old-style header: magic word, count and number bytes, the data
/// CRC-16, the length byte, the name and its NUL, and in the last part the
/// DOS packed date and time.
std::string old_part_header_bytes(std::uint32_t part_count,
                                  std::uint32_t part_number,
                                  const std::string& file_name, bool last_part,
                                  std::uint32_t dos_time,
                                  std::uint16_t data_crc);

/// Offset of the data CRC-16 word within an old-style header.
inline constexpr std::int64_t old_part_crc_offset = 4;

/// Fills the data CRC into the CRC word at position: that of an old-style
/// header written with a zero CRC word before its data was known.
void patch_old_part_crc(output_stream& out, std::int64_t position,
                        std::uint16_t data_crc);

}  // namespace qx
