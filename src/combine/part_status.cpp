#include "combine/part_status.h"

#include <cstdio>

namespace qx {

void show_part_list(reporter& report, const part_status_table& part_status,
                    unsigned part_count) {
  unsigned listed = 0;
  for (unsigned j = 1; j <= part_count; ++j) {
    if (part_status[j] == PART_OK) continue;
    if (listed % 16 == 0) report.show(note::line_break);
    char entry[8];
    std::snprintf(entry, sizeof entry, " %02x%s", j,
                  part_status[j] == PART_MISSING ? " " : "*");
    report.messages.msg_arg1 = entry;
    report.show(note::listed_part);
    ++listed;
  }
  // A last line that holds a single entry gets no line break of its own.
  if (listed > 0 && (listed - 1) % 16 != 0) report.show(note::line_break);
}

}  // namespace qx
