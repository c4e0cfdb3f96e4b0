#include "control/run.h"

#include <chrono>

#include "split/split_file.h"

namespace qx {

std::int64_t system_clock_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int run_qx(const std::vector<std::string>& args, bool qx_g_defined,
           file_system& files, std::ostream& console, clock_function clock) {
  run_state run(files, console, std::move(clock));
  run.settings.lang_german = !qx_g_defined;
  try {
    split_file(run, args.size() > 1 ? args[1] : "", 20000);
    run.messages.msg_arg1 = "0";
    run.show_message(0);
    return 0;
  } catch (const run_end& end) {
    return end.exit_code;
  }
}

}  // namespace qx
