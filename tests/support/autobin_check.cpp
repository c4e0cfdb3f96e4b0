/*
 * Walks through an upload file from one "#BIN#" marker to the next and turns each header line and
 * the bytes behind it into a bin_block. The scan resumes behind the stated length, so a marker
 * inside a payload does not start a block.
 */
#include "support/autobin_check.h"

#include <cstdlib>
#include <stdexcept>

#include "support/reference_parts.h"

namespace qx::testing {

std::vector<bin_block> read_bin_blocks(const std::string& file,
                                       std::string* trailing) {
  std::vector<bin_block> blocks;
  std::size_t pos = 0;
  for (;;) {
    std::size_t start = file.find("#BIN#", pos);
    if (start == std::string::npos) break;
    std::size_t cr = file.find('\r', start);
    if (cr == std::string::npos) throw std::runtime_error("no CR");
    std::string line = file.substr(start, cr - start);
    // #BIN#<length>#|<crc>#$<date>#<name>
    std::size_t bar = line.find("#|");
    std::size_t dollar = line.find("#$");
    // If "#$" is missing, dollar + 2 wraps round to 1; the search is still valid and the check
    // below throws.
    std::size_t name_at = line.find('#', dollar + 2);
    if (bar == std::string::npos || dollar == std::string::npos ||
        name_at == std::string::npos)
      throw std::runtime_error("malformed line " + line);
    bin_block b;
    b.in_front = file.substr(pos, start - pos);
    b.length = std::stoll(line.substr(5, bar - 5));
    b.crc = static_cast<unsigned>(
        std::stoul(line.substr(bar + 2, dollar - bar - 2)));
    b.date = static_cast<std::uint32_t>(
        std::stoul(line.substr(dollar + 2, name_at - dollar - 2), nullptr, 16));
    b.name = line.substr(name_at + 1);
    // substr would quietly return a shorter payload, so the length is checked first.
    if (cr + 1 + static_cast<std::size_t>(b.length) > file.size())
      throw std::runtime_error("length runs past the end");
    b.payload = file.substr(cr + 1, static_cast<std::size_t>(b.length));
    // A wrong CRC is recorded, not thrown, so that a test can assert on it.
    b.crc_holds = reference_crc16(b.payload) == b.crc;
    blocks.push_back(b);
    pos = cr + 1 + static_cast<std::size_t>(b.length);
  }
  if (trailing != nullptr) *trailing = file.substr(pos);
  return blocks;
}

}  // namespace qx::testing
