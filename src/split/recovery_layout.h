#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/range.h"
#include "common/run_services.h"
#include "common/settings.h"
#include "files/file_system.h"
#include "files/staged_file.h"
#include "files/streams.h"
#include "format/recovery_part.h"
#include "split/split_plan.h"
#include "split/split_writer.h"

namespace qx {

/// One recovery part on its way: written by offset into a staged file of
/// its own (whose stream only commits it) or into the one upload file, the
/// header and the slice table last, once the whole file's CRC and the
/// slices' are known.
struct recovery_output {
  unsigned number = 0;  // 1 .. the recovery count
  std::string name;     // the file it is written to
  page_buffer buffer{4096};
  staged_file own;
  file* target = nullptr;
  std::int64_t header_at = 0;   // behind the lines in front, when there are
  std::int64_t data_at = 0;     // where the recovery data begins
  std::int64_t crc_field = -1;  // the AUTOBIN CRC field, -1 without
};

/// The recovery part numbers s asks for: 1 to the count, or those of them
/// that -pr marks.
std::vector<unsigned> recovery_numbers(const settings& s,
                                       const part_selection& recovery_wanted);

/// The file recovery part number is written to: its name beside the data
/// parts, or wrapped (-b, -u2) the name of the data parts' wrapped files
/// with "v" for "u".
std::string recovery_file_name(const split_plan& plan,
                               const output_names& outputs, unsigned number);

/// The header of recovery part number of count, naming whole_crc.
recovery_header recovery_header_of(const planned_source& source,
                                   unsigned number, unsigned count,
                                   std::uint32_t whole_crc);

/// Makes the outputs of the recovery parts numbers of count at their full
/// length before the threads write into them, the lines in front and the
/// header in place, the header with the CRC known so far (data_crc): its
/// length is the same whatever the CRC, and the slice table's is known from
/// the start. With upload (-u) they follow its parts, and its bin_offset is
/// set when they hold the first "#BIN#" line. An output that cannot be made
/// or written ends the run.
std::vector<recovery_output> lay_out_recovery_parts(
    run_services& run, const settings& s, const planned_split& split,
    const std::vector<unsigned>& numbers, unsigned count,
    std::optional<std::uint32_t> data_crc, open_upload* upload);

}  // namespace qx
