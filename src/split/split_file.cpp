#include "split/split_file.h"

namespace qx {

void split_file(run_state& run, const std::string& source_argument,
                std::int32_t split_param) {
  (void)split_param;
  run.fail(5, source_argument, 1);
}

}  // namespace qx
