#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx::testing {

/// One "#BIN#" block of an upload file, as an independent reader sees it.
struct bin_block {
  std::string in_front;  // bytes between the previous block and "#BIN#"
  std::int64_t length;   // the length field
  unsigned crc;          // the CRC field
  std::uint32_t date;    // the date field
  std::string name;
  std::string payload;  // the length field's count of bytes behind the CR
  bool crc_holds;       // crc equals the CRC-16 of the payload
};

/// Reads every "#BIN#" block of an upload file; the text behind the last
/// block is left in trailing. Throws when a line is malformed or a length
/// runs past the end of the file.
std::vector<bin_block> read_bin_blocks(const std::string& file,
                                       std::string* trailing = nullptr);

}  // namespace qx::testing
