#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/named_source.h"
#include "common/range.h"
#include "common/run_services.h"
#include "common/settings.h"
#include "files/file_system.h"
#include "files/path_parts.h"

namespace qx {

/// How a source is cut.
struct split_plan {
  std::int32_t file_length = 0;
  std::int32_t part_count = 0;  // 1 to 255
  std::int32_t split_size = 0;  // data bytes of every part but the last
  bool no_split = false;        // the whole-file mode
  std::int16_t first_wanted = 1;
  std::int16_t last_wanted = 1;
  /// The options the parts are written with: the command line's, and for
  /// the whole file OPT_BIN and OPT_UPLOAD_SINGLE, without OPT_RANGE.
  std::uint16_t option_flags = 0;

  bool has(std::uint16_t bits) const { return (option_flags & bits) != 0; }
};

/// What planning refuses; each ends the run by the end of its name.
enum class plan_refusal {
  none,
  too_short,
  beyond_count,
  too_small,
};

struct plan_outcome {
  split_plan plan;
  plan_refusal refusal = plan_refusal::none;
};

/// Turns a file length and the split parameter into a plan: 1 or a
/// parameter that reaches the length means the whole file, 2..255 a part
/// count, anything larger a part size; 0 and counts above 255 fall back to
/// the smallest multiple of 10000 that needs no more than 255 parts.
plan_outcome compute_plan(std::int64_t file_length, std::int32_t split_param,
                          const part_selection& part_wanted);

/// The source of a split as planning resolves it, and its plan.
struct split_job {
  std::string argument;     // as the command line gives it
  std::string source_path;  // as messages show it
  std::string open_path;    // as it is opened
  /// After planning, name is the part base name and ext the reduced
  /// extension without its dot.
  qx::path_parts path_parts;
  std::string header_name;
  std::string timestamp_text;
  std::uint32_t source_dostime = 0;
  std::string send_template;
  /// The -sf template file as it was read, when there is one: an output
  /// must never replace it.
  std::optional<file_identity> send_template_identity;
  /// Whether the -u value names a directory to put the outputs in, as the
  /// file system showed it when the names were formed.
  bool upload_is_directory = false;
  std::unique_ptr<file> source;
  split_plan plan;
};

/// The job of cutting the source the driver found; path_parts not yet
/// reduced.
split_job job_for(const named_source& source);

/// Reads the source's time, opens and measures it, reads the send-command
/// template, forms the names and fixes the plan, reporting it. Every
/// refusal ends the run.
void plan_split(run_services& run, const settings& s,
                const part_selection& part_wanted, split_job& job,
                std::int32_t split_param);

}  // namespace qx
