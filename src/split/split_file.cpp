#include "split/split_file.h"

#include <optional>

#include "split/recovery_writer.h"
#include "split/split_report.h"
#include "split/split_writer.h"

namespace qx {

void split_file(run_services& run, const settings& s,
                const part_selection& part_wanted,
                const part_selection& recovery_wanted,
                const named_source& source, std::int32_t split_param) {
  const planned_split split =
      plan_split(run, s, part_wanted, source, split_param);
  const split_plan& plan = split.source.plan;
  refuse_recovery_outputs(run, s, recovery_wanted, split);
  // With -u the recovery parts follow the data parts in their upload file,
  // which stays open for them.
  open_upload upload;
  open_upload* kept =
      s.recovery_count && plan.has(OPT_UPLOAD_SINGLE) ? &upload : nullptr;
  // -pr alone makes recovery parts again and no data part: the recovery
  // pass then finds the whole file's CRC by itself.
  std::optional<std::uint32_t> whole_crc;
  if (!s.recovery_range || s.has(OPT_RANGE))
    whole_crc = write_parts(run, s, part_wanted, split, kept);
  unsigned recovery_parts = 0;
  if (s.recovery_count)
    recovery_parts =
        write_recovery_parts(run, s, recovery_wanted, split, whole_crc, kept);
  report_created(run.report, plan, split.outputs, recovery_parts);
}

}  // namespace qx
