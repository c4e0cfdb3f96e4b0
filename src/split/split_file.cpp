#include "split/split_file.h"

#include "split/split_writer.h"

namespace qx {

void split_file(run_services& run, const settings& s,
                const part_selection& part_wanted, split_job& job,
                std::int32_t split_param) {
  plan_split(run, s, part_wanted, job, split_param);
  write_parts(run, s, part_wanted, job);
}

}  // namespace qx
