#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "control/run.h"
#include "files/posix_file_system.h"

int main(int argc, char** argv) {
  // A file size limit makes writes fail with EFBIG, which the run reports
  // like a full disk, instead of killing the process mid-file.
  std::signal(SIGXFSZ, SIG_IGN);
  // Errors of the console output are not looked at: a reader that has gone
  // (a closed pipe) must not end the run halfway. The run goes on without
  // its console and ends with its own exit code.
  std::signal(SIGPIPE, SIG_IGN);
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv, argv + argc);
  qx::posix_file_system files;
  int code = qx::run_qx(args, std::getenv("QX_G") != nullptr, files, std::cout,
                        qx::system_clock_now, qx::split_threads_here(files));
  std::cout.flush();
  return code;
}
