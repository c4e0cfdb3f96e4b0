#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qx {

// Option bits of settings::option_flags (and of the options a split plan
// writes its parts with). Bits only ever accumulate; bit 0x0200 and the
// bits from 0x1000 up are never set.
enum : std::uint16_t {
  OPT_BIN = 0x0001,            // wrap each part in an AUTOBIN "#BIN#" header
  OPT_UPLOAD_SINGLE = 0x0002,  // all output into one common upload file
  OPT_RANGE = 0x0004,          // write only the parts marked in part_wanted
  OPT_SEND = 0x0008,           // a send command ahead of each part
  OPT_PAD = 0x0010,            // filler between back-to-back BIN files
  OPT_DOS83 = 0x0020,          // 8.3 names; set by default, never cleared
  OPT_SEND2 = 0x0040,          // two-line send command
  OPT_NODATE = 0x0080,         // do not restore the rebuilt file's time
  OPT_KEEP = 0x0100,           // keep mode of combining (companion files)
  OPT_SAMEDIR = 0x0400,        // rebuild into the directory of the parts
  OPT_SHELL = 0x0800,          // machine-readable shell-mode lines
};

/// The settings of a run, filled from QX_G, the command line and what the
/// start-up saw before any file is touched and fixed from then on: what
/// planning and combining find out they keep in records of their own.
struct settings {
  std::uint16_t option_flags = OPT_DOS83;
  bool lang_german = true;
  bool new_format = true;
  bool quiet = false;
  std::string send_cmd;
  std::string send_cmd_file;
  std::string upload_name;
  std::string line_sep = "\r";  // only ever "\r", "\n" or "\r\n"
  /// -p: how many recovery parts to write beside the data parts; nullopt
  /// without -p, 0 when its word is no count (refused like any count out
  /// of range).
  std::optional<std::int32_t> recovery_count;
  /// -pr: only the recovery parts marked in the command line's
  /// recovery_wanted, and data parts only when -r selects them.
  bool recovery_range = false;
  /// A split's outputs that no -u name places go beside the source instead
  /// of into the working directory: set by the start-up, never by the
  /// command line, for a run in a console window of its own (a file
  /// dropped on qx.exe), which also gets OPT_SAMEDIR for a combine.
  bool parts_beside_source = false;

  bool has(std::uint16_t bits) const { return (option_flags & bits) != 0; }
};

}  // namespace qx
