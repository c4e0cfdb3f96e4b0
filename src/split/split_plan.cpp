#include "split/split_plan.h"

#include <algorithm>
#include <cstdio>

#include "arith/erasure_code.h"
#include "files/filetime.h"
#include "files/names.h"
#include "format/part_file.h"
#include "split/received_part.h"

namespace qx {
namespace {

constexpr std::int64_t max_file_length = 2147483647;
constexpr std::int32_t min_part_size = 5000;

std::string decimal(std::int64_t value) {
  return std::to_string(value);
}

// A later part or a recovery part given for the first ("qx name.b02",
// "qx name.r01"), intact or not: the run ends instead and tells how to
// rebuild the file.
void refuse_a_received_part(reporter& report, const named_source& source,
                            file& opened) {
  const path_parts parts = split_path_uncut(source.source_path);
  if (!names_received_part(parts.ext) || !begins_with_part_magic(opened))
    return;
  report.messages.msg_arg2 =
      parts.drive + parts.dir + parts.name + part_file_suffix(1);
  report.end(ending::later_part_given, source.argument);
}

// Recovery parts stand beside new-style parts of a real split, at most
// max_recovery_blocks of them and no more than the data parts: anything
// else is refused before a part is written.
void refuse_recovery_request(reporter& report, const settings& s,
                             const split_plan& plan) {
  if (!s.recovery_count) {
    if (s.recovery_range)
      report.end(ending::recovery_count_refused,
                 decimal(std::min(max_recovery_blocks, plan.part_count)));
    return;
  }
  if (!s.new_format || plan.no_split)
    report.end(ending::recovery_style_refused);
  const std::int32_t most = std::min(max_recovery_blocks, plan.part_count);
  if (*s.recovery_count < 1 || *s.recovery_count > most)
    report.end(ending::recovery_count_refused, decimal(most));
}

}  // namespace

plan_outcome compute_plan(std::int64_t file_length, std::int32_t split_param,
                          const part_selection& part_wanted) {
  // Intermediate values are held in 64 bits: lengths near 2 GiB would
  // overflow the 32-bit sums.
  const std::int64_t length = file_length;
  std::int64_t p = split_param;
  plan_outcome out;
  split_plan& plan = out.plan;
  plan.file_length = static_cast<std::int32_t>(length);

  if (p > 255 || p == 0) {
    std::int64_t t = (length + 255) / 255;
    if (t > p) p = (t + 9999) / 10000 * 10000;
  }
  if (p > length) p = length;
  if (length <= p || p == 1) {
    plan.no_split = true;
    plan.part_count = 1;
    plan.split_size = plan.file_length;
    plan.first_wanted = plan.last_wanted = 1;
    return out;
  }
  if (length < min_part_size) {
    out.refusal = plan_refusal::too_short;
    return out;
  }
  if (p < 0) {
    // A negative parameter names no part at all.
    out.refusal = plan_refusal::beyond_count;
    return out;
  }
  std::int64_t size = (length + p - 1) / p;
  if (p > 255) size = p;
  plan.split_size = static_cast<std::int32_t>(size);
  plan.part_count = static_cast<std::int32_t>((length + size - 1) / size);

  std::size_t first = 256, last = 0;
  for (std::size_t j = 1; j <= 255; ++j) {
    if (part_wanted[j]) {
      first = std::min(first, j);
      last = j;
    }
  }
  plan.first_wanted = static_cast<std::int16_t>(first);
  plan.last_wanted = static_cast<std::int16_t>(last);
  if (plan.first_wanted > plan.part_count) {
    out.refusal = plan_refusal::beyond_count;
  } else if (plan.split_size < min_part_size) {
    out.refusal = plan_refusal::too_small;
  }
  return out;
}

bool part_selected(const split_plan& plan, const part_selection& part_wanted,
                   unsigned j) {
  return !plan.has(OPT_RANGE) || part_wanted[j];
}

std::int64_t part_data_size(const split_plan& plan, unsigned j) {
  const std::int64_t offset =
      static_cast<std::int64_t>(j - 1) * plan.split_size;
  return j == static_cast<unsigned>(plan.part_count) ? plan.file_length - offset
                                                     : plan.split_size;
}

send_target send_target_of(const planned_source& source) {
  return {source.path_parts.name, source.path_parts.ext, source.header_name,
          static_cast<std::uint32_t>(source.plan.part_count),
          source.plan.no_split};
}

planned_split plan_split(run_services& run, const settings& s,
                         const part_selection& part_wanted,
                         const named_source& source, std::int32_t split_param) {
  planned_split split;
  planned_source& planned = split.source;
  std::string text;
  std::uint32_t packed = 0;
  filetime_result time =
      get_filetime(run.files, source.open_path, text, packed);
  if (time == filetime_result::ok) {
    planned.timestamp_text = text;
    planned.source_dostime = packed;
  } else if (time == filetime_result::failed) {
    run.report.messages.msg_arg1 = source.source_path;
    run.report.show(note::timestamp_unreadable);
  }

  // What was opened decides: only an ordinary file opens for reading.
  opened_source& reading = split.reading;
  reading.source_path = source.source_path;
  reading.handle = run.files.open_read(source.open_path);
  if (!reading.handle)
    run.report.end(ending::source_unreadable, source.source_path);
  file& opened = *reading.handle;
  // A source that opens now but could not be opened for its time is cut
  // without it: that is told, as when the time itself cannot be read.
  if (time == filetime_result::cannot_open) {
    run.report.messages.msg_arg1 = source.source_path;
    run.report.show(note::timestamp_unreadable);
  }
  refuse_a_received_part(run.report, source, opened);

  if (!s.send_cmd_file.empty())
    split.sender = read_send_template(run, s.send_cmd_file);

  // The header carries the name as the platform writes it for others (on
  // Windows in code page 850 where DOS can read it); the parts are named in
  // 8.3 form, as a file here can be named.
  path_parts& parts = planned.path_parts = source.path_parts;
  planned.header_name = run.files.name_for_header(parts.name + parts.ext);
  make_83_name(parts.name, parts.ext, run.files.names());
  parts.name = run.files.holdable_name(parts.name);
  const bool upload_is_directory = names_directory(run.files, s.upload_name);

  std::int64_t length = opened.size();
  if (length < 0) run.report.end(ending::source_unreadable, source.source_path);
  if (length > max_file_length)
    run.report.end(ending::too_large, decimal(length));

  plan_outcome outcome = compute_plan(length, split_param, part_wanted);
  split_plan& plan = planned.plan = outcome.plan;
  switch (outcome.refusal) {
    case plan_refusal::too_short:
      run.report.end(ending::too_short, decimal(plan.file_length));
    case plan_refusal::beyond_count:
      run.report.end(ending::beyond_count);
    case plan_refusal::too_small:
      run.report.end(ending::too_small, decimal(plan.split_size));
    case plan_refusal::none:
      break;
  }
  refuse_recovery_request(run.report, s, plan);

  plan.option_flags = s.option_flags;
  if (plan.no_split) {
    // The whole file goes into one upload file; the bits from 0x0100 up
    // stay as the command line set them.
    plan.option_flags = static_cast<std::uint16_t>(
        (s.option_flags & ~OPT_RANGE) | OPT_BIN | OPT_UPLOAD_SINGLE);
  } else {
    run.report.messages.msg_arg1 = source.source_path;
    run.report.show(note::splitting);
    if (source.source_path.size() > 30) run.report.show(note::line_break);
    char count[16];
    std::snprintf(count, sizeof count, "%02X",
                  static_cast<unsigned>(plan.part_count));
    run.report.messages.msg_arg1 = count;
    run.report.messages.msg_arg2 = decimal(plan.part_count);
    run.report.messages.msg_arg3 = decimal(plan.split_size);
    run.report.show(note::split_into);
  }
  if (plan.last_wanted > plan.part_count)
    plan.last_wanted = static_cast<std::int16_t>(plan.part_count);
  if (plan.has(OPT_RANGE) || s.recovery_range)
    run.report.show(note::only_selected_parts);
  split.outputs = output_names_for(s, parts, plan.has(OPT_UPLOAD_SINGLE),
                                   upload_is_directory);
  return split;
}

}  // namespace qx
