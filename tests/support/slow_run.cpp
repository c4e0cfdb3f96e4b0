#include "support/slow_run.h"

#include <atomic>

#include "control/run.h"
#include "files/native_file_system.h"
#include "support/ticking_file_system.h"

namespace qx::testing {

int run_slowly(const std::vector<std::string>& args, std::ostream& console,
               const terminal_choice& terminal, unsigned threads) {
  native_file_system real;
  std::atomic<std::int64_t> now{0};
  ticking_file_system files(real, now, 100);
  const std::optional<progress_terminal> shown =
      terminal([&] { return now.load(); });
  std::vector<std::string> argv{"qx"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_qx(
      argv, true, files, console, [] { return std::int64_t{952689600}; },
      threads, threads == 1, shown ? &*shown : nullptr);
}

}  // namespace qx::testing
