#pragma once

#include <cstdint>
#include <string>

namespace qx::testing {

// Part files built straight from the format description with reference
// checksums (a bitwise CRC-16 and zlib's crc32), independent of the code
// under test.

/// Shift-in CRC-16 (polynomial 0x1021, start 0, no final XOR), bit by bit.
std::uint16_t reference_crc16(const std::string& bytes);
/// zlib's crc32 of the bytes.
std::uint32_t reference_crc32(const std::string& bytes);

struct reference_set {
  std::string source;          // the whole source file
  std::int32_t split_size;     // data bytes of every part but the last
  std::string file_name;       // as headers carry it
  std::string timestamp_text;  // 14 digits or empty
  std::uint32_t dos_time = 0;  // old style, last part

  int part_count() const;
  std::string data(int k) const;  // the data of part k (1-based)
  /// Part k in the new style, the source up to its end in the whole CRC.
  std::string new_style(int k) const;
  std::string old_style(int k) const;
};

/// A new-style header text with the signature line, for forged parts.
std::string reference_header_text(unsigned k, unsigned count, long split_size,
                                  long total_length,
                                  const std::string& file_name,
                                  const std::string& timestamp_text);

/// A new-style part around any header text and data: the header CRC over
/// the text and its NUL, then the data, the given whole-file CRC line and
/// the part CRC line over both.
std::string reference_new_part(const std::string& header_text,
                               const std::string& data,
                               std::uint32_t whole_file_crc);

/// "#BIN#" wrapping with a reference CRC-16 of what follows the line.
std::string reference_bin_block(const std::string& in_front,
                                const std::string& payload,
                                std::uint32_t dos_time,
                                const std::string& name);

}  // namespace qx::testing

namespace qx::testing {

/// a * b in GF(2^16) modulo x^16 + x^12 + x^3 + x + 1, by shifts and adds.
std::uint16_t reference_gf16_multiply(std::uint16_t a, std::uint16_t b);

/// The slice size and count of a set of parts data parts of split_size
/// bytes, worked out from the rule as it is written: S0 = min(1024,
/// split / (200 * (parts + 1))); one slice of the recovery data's size R
/// when S0 <= 1, else slices of ceil(R / S0) rounded up to 512 bytes.
struct reference_slices {
  std::size_t size;
  std::size_t count;
};
reference_slices reference_slice_layout(long split_size, long parts);

/// Recovery part j (1-based) of count made from the set, built from the
/// layout of its header, the Cauchy coefficients (x + y_i) / (x_j + y_i)
/// with y_i = i, x_j = 255 + j and x = x_1, worked out word by word. In
/// version 2 the header has the slice size line and the slice table
/// follows it, each slice's CRC taken by zlib from the source's bytes and
/// the recovery data's; version 1 has neither.
std::string reference_recovery_part(const reference_set& set, unsigned j,
                                    unsigned count, unsigned version = 2);

/// The name of file k of a set: base, a dot, the letter and k in two
/// lower-case hex digits ("data.b01", "data.r02").
std::string set_file_name(const std::string& base, char letter, unsigned k);

}  // namespace qx::testing
