#pragma once

#include <cstdint>
#include <string>

namespace qx {

/// What a long run is doing, as its progress line names it.
enum class progress_stage {
  splitting,          // reading the source into parts
  upload_file,        // the same into one upload file (-u)
  recovery_parts,     // reading the source again for the recovery parts
  checking,           // reading the parts of a set into the file
  checking_recovery,  // reading the recovery parts' data
  rebuilding,         // rebuilding lost parts from recovery parts
};

/// One drawing of the progress line: the stage, the bytes done of the
/// total (0: not known) and the milliseconds since the stage began.
struct progress_view {
  progress_stage stage = progress_stage::splitting;
  std::int64_t done = 0;
  std::int64_t total = 0;
  std::int64_t elapsed_ms = 0;
};

/// A count of bytes as the line shows it: "512 B", "1.5 KiB", "20.0 MiB",
/// "2.0 GiB", with a decimal comma in German.
std::string byte_amount(std::int64_t bytes, bool german);

/// The line's text, "Splitting: 20.0 MiB of 80.0 MiB (25%), 10.0 MiB/s", or
/// in German "Zerteile: 20,0 MiB von 80,0 MiB (25 %), 10,0 MiB/s"; without
/// the total where it is not known, without the rate in the stage's first
/// quarter second. Never longer than 79 characters for a file qx can cut,
/// so that it fits a line of any terminal of 80 columns.
std::string progress_text(const progress_view& view, bool german);

}  // namespace qx
