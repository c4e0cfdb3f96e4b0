#pragma once

namespace qx {

/// Every way a run ends. Callers name the end; the table of ends.cpp holds
/// the message each shows last and its exit code, so that no call site
/// writes the two numbers side by side.
enum class ending {
  split_done,          // the parts are written
  combined,            // the file is rebuilt and its parts are gone
  usage_shown,         // --help alone, or "/?", "-?", "-h"
  banner_shown,        // --version alone
  too_many_arguments,  // note::too_many_arguments shown before
  syntax_error,        // note::syntax_error shown before
  no_arguments,
  source_unreadable,       // the source cannot be found or read in full
  template_unreadable,     // the -sf file cannot be found or read
  too_short,               // a file too short to be cut
  beyond_count,            // a selected part beyond the count
  too_small,               // parts smaller than the least size
  cannot_write,            // an output cannot be created or written
  too_large,               // a file the parts' lengths cannot hold
  later_part_given,        // the source is itself a later part
  first_part_missing,      // the first part cannot be found or read
  not_a_part_file,         // a part is no part file
  damaged_first_header,    // the first part's header is damaged
  cannot_write_temporary,  // the combine's temporary file
  whole_crc_wrong,         // the rebuilt file fails its whole-file CRC
  parts_missing,           // the list of parts to fetch again shown before
  combined_parts_left,     // rebuilt; recombined, cannot_erase for each left
  combined_not_durable,    // rebuilt, every part kept; recombined before
  recovery_count_refused,  // -p's count out of range, or -pr without -p
  recovery_style_refused,  // -p with old-style parts or the whole file
  unexpected,              // a failure no message covers (out of memory)
};

/// What an end shows and returns.
struct ending_row {
  int message;    // the message shown last; 0: none of its own
  int exit_code;  // also shown by message 0
  /// Whether the code message 0 shows ends in a line break: after every
  /// end but a completed split.
  bool line_break;
};

ending_row row_of(ending e);

}  // namespace qx
