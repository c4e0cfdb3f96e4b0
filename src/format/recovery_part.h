#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/streams.h"

namespace qx {

// A recovery part, name.r01 ... name.rNN beside the data parts, holds one
// recovery block of its set (see erasure_code.h) and everything that ties
// it to the set without any data part:
//
//   >QXR2<                   the magic line
//   01                       its recovery number, two upper-case hex digits
//   04                       the recovery count, the same
//   0A                       the data part count, the same
//   10000                    the split size, decimal
//   123456                   the file's length, decimal
//   name.txt                 the file name, as data parts carry it
//   20261222140000           the timestamp, 14 digits or empty
//   1A2B3C4D                 the whole file's CRC-32, 8 upper-case hex digits
//   2560                     the slice size, decimal (slice_layout_for)
//   .QX V2.00g (20000310)    the version stamp of the data parts' headers
//   NUL
//   XXXX                     CRC-16 of the lines above and the NUL
//   slice table              4-byte little-endian CRC-32 values, see below
//   XXXXXXXX                 CRC-32 of the slice table's bytes
//   recovery data            recovery_data_size(split size) bytes
//   XXXXXXXX                 CRC-32 of every byte before this line
//
// Every line ends in LF; the CRCs are those of the data parts' headers and
// trailers. Every data block and the recovery data are cut into slices of
// the slice size, so that the intact slices of a damaged part still count:
// the table holds the CRC-32 of each slice of data block 0, of block 1, ...
// of the last, then of each slice of this part's recovery data. A set cut
// into one slice has an empty table (its CRC line reads 00000000).
//
// Parts of version 1 (magic ">QXR<", as older qx wrote them) have neither
// the slice size line nor the table and its CRC line, and count as one
// slice; their recovery data is the same.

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
  unsigned version = 2;              // 1 for ">QXR<", 2 for ">QXR2<"
  // Version 1: recovery_data_size(split_size); version 2: the layout's.
  std::int32_t slice_size = 0;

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

/// How the blocks of a set are cut into slices.
struct slice_layout {
  std::int64_t slice_size = 0;
  std::uint32_t slice_count = 1;
};

/// The slices of a set of part_count data parts of split_size bytes: with
/// R = recovery_data_size(split_size) and S0 = min(1024, split_size /
/// (200 * (part_count + 1))), one slice of R bytes when S0 <= 1; otherwise
/// slices of R / S0 bytes rounded up to a multiple of 512, as many as R
/// needs. The table is thus at most a fiftieth of the split size.
slice_layout slice_layout_for(std::int32_t split_size,
                              std::uint32_t part_count);

/// The bytes of slice s of a block of length bytes (a data block's real
/// bytes, or the recovery data): [s * slice, min((s + 1) * slice, length)),
/// none for a slice past its end.
std::int64_t slice_length(const slice_layout& layout, std::int64_t length,
                          std::uint32_t s);

/// The slice table of a version 2 part; empty for one slice and for
/// version 1.
struct slice_table {
  std::vector<std::uint32_t> data_crcs;  // P*S: slice s of block i at i*S + s
  std::vector<std::uint32_t> own_crcs;   // S: slices of this part's data

  friend bool operator==(const slice_table&, const slice_table&) = default;
};

/// Everything in front of the slice table: the header text in the header's
/// version (2 unless it was read from a version 1 part), its NUL and the
/// CRC-16 line.
std::string recovery_header_bytes(const recovery_header& header);

/// The table's values, 4 bytes little-endian each, data_crcs first, then
/// its CRC-32 line: what stands between a version 2 header and the data.
std::string slice_table_bytes(const slice_table& table);

/// The bytes of slice_table_bytes for a part of this header: 0 for
/// version 1, the CRC line alone for one slice.
std::int64_t slice_table_size(const recovery_header& h);

/// Bytes in front of the recovery data: header text, NUL, CRC-16 line,
/// table, table CRC line.
std::int64_t recovery_data_offset(const recovery_header& h);

/// The CRC-32 line behind the data, from the CRC-32 accumulator (started
/// at 0xFFFFFFFF, not complemented) over every byte in front of it.
std::string recovery_trailer_bytes(std::uint32_t part_acc);

inline constexpr std::int64_t recovery_trailer_size = 9;

/// Reads the CRC-32 line behind the data: true when it is the line
/// recovery_trailer_bytes(part_acc) gives, part_acc being the accumulator
/// over every byte in front of it.
bool read_recovery_trailer(input_stream& in, std::uint32_t part_acc);

enum class recovery_read_result {
  accepted,
  not_a_recovery_part,  // another magic: a data part, or no part at all
  corrupted_header,     // the magic, but a header that fails its checks
};

/// Reads a recovery header of either version from the stream's start,
/// magic included. On acceptance the stream stands behind the CRC-16 line,
/// header holds the values read and part_acc the CRC-32 accumulator over
/// the bytes read so far. A header is accepted only when its CRC-16 holds
/// and its values describe a set qx can write: counts and numbers in
/// range, a length that needs part_count parts of split_size bytes and,
/// in version 2, the slice size of slice_layout_for.
recovery_read_result read_recovery_header(input_stream& in,
                                          recovery_header& header,
                                          std::uint32_t& part_acc);

/// Behind an accepted header (stream just past the CRC-16 line): reads a
/// version 2 part's table and its CRC line, folding them into part_acc;
/// true when the table's CRC holds (and the slices past a block's end hold
/// no bytes, CRC 0). The stream then stands at the first recovery data
/// byte. For a version 1 header it reads nothing and returns true with an
/// empty table. On false (a table damaged or cut short; in.failed() tells
/// an I/O error apart) table is empty and part_acc as it was.
bool read_slice_table(input_stream& in, const recovery_header& h,
                      slice_table& table, std::uint32_t& part_acc);

}  // namespace qx
