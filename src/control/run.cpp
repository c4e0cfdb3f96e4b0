#include "control/run.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "control/command_line.h"
#include "control/range.h"
#include "split/split_file.h"

namespace qx {
namespace {

// Ends a run that an exception no numbered message covers (out of memory,
// above all) has cut short. No other end of a run uses this code.
constexpr int unexpected_end_code = 4;

int end_unexpectedly(run_state& run) {
  try {
    run.messages.msg_arg1 = std::to_string(unexpected_end_code) + "\n";
    run.show_message(0);
  } catch (...) {
    // Nothing more can be said; the exit code still tells.
  }
  return unexpected_end_code;
}

bool asks_for_usage(const std::string& word) {
  return word == "--help" || word == "/?" || word == "-?" || word == "-h";
}

}  // namespace

std::int64_t system_clock_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

unsigned split_threads_here() {
  constexpr unsigned enough = 4;
  unsigned cores = std::thread::hardware_concurrency();
#if defined(__linux__)
  // The cores this process may run on, where it is held to fewer.
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
    cores = static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
  return std::clamp(cores, 1u, enough);
}

int run_qx(const std::vector<std::string>& args, bool qx_g_defined,
           file_system& files, std::ostream& console, clock_function clock,
           unsigned threads) {
  run_state run(files, console, std::move(clock));
  run.threads = threads;
  try {
    // The built-in defaults: OPT_DOS83 alone, new-style parts, CR lines.
    run.settings = settings{};
    run.settings.lang_german = !qx_g_defined;
    parse_range(run.part_wanted, "1-");

    const command_line line = read_command_line(run, args);

    // Shown after the command line, so -q and -sh already govern it.
    run.show_message(400);
    run.show_message(402);
    run.show_message(404);
    if (line.usage_code != 0) usage_exit(run, line.usage_code);

    // Alone on the command line, "--help" and the "/?", "-?" and "-h" of
    // DOS and Windows users ask for the usage text and "--version" for the
    // banner alone; anywhere else these words keep their old meaning (a
    // file name first; later a word that does nothing, or for "/?" a
    // syntax error).
    if (args.size() == 2 &&
        (asks_for_usage(args[1]) || args[1] == "--version")) {
      if (asks_for_usage(args[1])) run.show_message(302);
      // Ends as usage_exit does: the code's digits and a newline.
      run.messages.msg_arg1 = "0\n";
      run.show_message(0);
      return 0;
    }

    split_file(run, args[1], line.split_param);
    run.messages.msg_arg1 = "0";
    run.show_message(0);
    return 0;
  } catch (const run_end& end) {
    return end.exit_code;
  } catch (...) {
    return end_unexpectedly(run);
  }
}

}  // namespace qx
