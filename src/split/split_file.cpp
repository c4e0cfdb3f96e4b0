#include "split/split_file.h"

#include <strings.h>

#include "combine/combine_parts.h"
#include "split/split_plan.h"
#include "split/split_writer.h"

namespace qx {
namespace {

bool names_first_part(const std::string& ext) {
  return ext.size() == 4 && ::strncasecmp(ext.c_str(), ".b01", 4) == 0;
}

// The first part's path without its extension, as shown and as opened: the
// directory as given, the name as the directory stores it.
part_set_location part_set_of(const split_job& job) {
  path_parts shown = split_path_uncut(job.source_path);
  path_parts opened = split_path_uncut(job.open_path);
  return {shown.drive + shown.dir + shown.name,
          opened.drive + opened.dir + shown.name};
}

}  // namespace

void split_file(run_state& run, const std::string& source_argument,
                std::int32_t split_param) {
  if (source_argument.size() > text_limit) run.fail(5, source_argument, 1);
  split_job job = resolve_source(run.files, source_argument);
  if (names_first_part(job.path_parts.ext))
    combine_parts(run, part_set_of(job));
  plan_split(run, job, split_param);
  write_parts(run, job);
}

}  // namespace qx
