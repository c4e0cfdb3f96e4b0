/*
 * Caps the offered threads by the parts to write and, if by_work is set, by the bytes involved.
 */
#include "split/split_thread_count.h"

#include <algorithm>

#include "common/settings.h"

namespace qx {

unsigned split_threads_for(const split_plan& plan, unsigned last,
                           unsigned offered, bool by_work) {
  // The whole file is one part.
  if (plan.no_split) return 1;
  if (by_work) {
    // 255 parts of 8,430,000 bytes make 2,149,650,000, past the signed 32-bit maximum; the file
    // length caps that.
    const std::int64_t bytes = std::min<std::int64_t>(
        plan.file_length, std::int64_t{plan.split_size} * last);
    if (bytes < threads_pay_from_bytes ||
        plan.split_size < threads_pay_from_part_bytes)
      return 1;
    if (plan.has(OPT_UPLOAD_SINGLE))
      offered = std::min(offered, upload_file_threads);
  }
  return std::max(1u, std::min(offered, last));
}

}  // namespace qx
