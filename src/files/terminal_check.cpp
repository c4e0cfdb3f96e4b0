#include "files/terminal_check.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace qx {

bool is_terminal(standard_stream stream) {
#if defined(_WIN32)
  // A console handle is the one whose mode can be read: a file or a pipe
  // has none, and neither has the pipe of a terminal program such as
  // mintty.
  HANDLE h = GetStdHandle(stream == standard_stream::output ? STD_OUTPUT_HANDLE
                                                            : STD_ERROR_HANDLE);
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
#else
  return ::isatty(stream == standard_stream::output ? 1 : 2) == 1;
#endif
}

}  // namespace qx
