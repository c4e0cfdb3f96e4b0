#pragma once

#include <cstdint>
#include <string>

#include "common/named_source.h"
#include "common/range.h"
#include "common/run_services.h"
#include "common/settings.h"
#include "files/path_parts.h"
#include "split/opened_source.h"
#include "split/output_names.h"
#include "split/send_command.h"
#include "split/send_template.h"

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

/// Whether part j of the plan is written: every part, or with a range those
/// part_wanted marks.
bool part_selected(const split_plan& plan, const part_selection& part_wanted,
                   unsigned j);

/// The bytes of the source that part j holds: the last part is shorter.
std::int64_t part_data_size(const split_plan& plan, unsigned j);

/// The source of a split as planning leaves it, the same from then on.
struct planned_source {
  /// name is the part base name, ext the reduced extension without its
  /// dot; drive and dir as the source's.
  qx::path_parts path_parts;
  std::string header_name;  // the source's name as part headers carry it
  std::string timestamp_text;
  std::uint32_t source_dostime = 0;
  split_plan plan;
};

/// What a send command names for a part of source.
send_target send_target_of(const planned_source& source);

/// What planning hands the writers.
struct planned_split {
  planned_source source;
  opened_source reading;
  send_template sender;  // empty without -sf
  output_names outputs;
};

/// Reads the source's time, opens and measures it, reads the send-command
/// template, forms the names and fixes the plan, reporting it. Every
/// refusal ends the run.
planned_split plan_split(run_services& run, const settings& s,
                         const part_selection& part_wanted,
                         const named_source& source, std::int32_t split_param);

}  // namespace qx
