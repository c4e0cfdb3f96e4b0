#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "combine/combine_parts.h"
#include "combine/file_fates.h"
#include "combine/rebuilt_file.h"
#include "combine/recovery_set.h"
#include "combine/set_agreement.h"
#include "combine/set_part.h"
#include "combine/set_survey.h"
#include "common/run_services.h"

namespace qx {

// How a combine ends: with the file rebuilt and the set's files gone, or
// with the parts to fetch. Each closes the files read before any goes.

/// The rebuilt file as the run ends with it.
struct rebuilt_end {
  const std::string& path;   // its name
  std::int64_t written = 0;  // its length, as the last message says
  unsigned parts_rebuilt = 0;
  bool keep = false;  // -dp: companions go with their parts
  std::optional<file_identity> id;
  unsigned part_count = 0;
};

/// Gives the file its name, durable, and only then carries out the fates
/// and names what stays; ends the run.
[[noreturn]] void end_rebuilt(run_services& run,
                              const part_set_location& location,
                              set_survey& survey, set_fates& fates,
                              rebuilt_file& file, const rebuilt_end& end);

/// What the run asks for when the set could not be made whole.
struct missing_end {
  const std::string& target_name;
  const set_parts& parts;
  unsigned parts_needed = 0;  // more blocks the set needs, where known
  const set_key& key;
  const std::vector<recovery_file*>& set_recovery;
};

/// Carries out the fates of a failed combine, lists the parts to fetch
/// and what recovery parts would serve; ends the run.
[[noreturn]] void end_missing(run_services& run,
                              const part_set_location& location,
                              set_survey& survey, set_fates& fates,
                              const missing_end& end);

}  // namespace qx
