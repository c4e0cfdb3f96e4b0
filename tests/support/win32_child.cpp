/*
 * Starts Windows programs as child processes, waits for them and, where asked, collects what they
 * print. Word lists are first quoted into one command line, while ready-typed lines are only
 * widened from UTF-8; both end in start_line, which makes the CreateProcessW call. The process
 * handle it returns belongs to the caller until wait_win32_process closes it, so a handle must be
 * waited on once and not used afterwards. Failures to start are thrown as std::runtime_error.
 */
#include "support/win32_child.h"

#if defined(_WIN32)

#include <windows.h>

#include <stdexcept>

#include "files/win32_text.h"

namespace qx::testing {
namespace {

// One argument as the C runtime reads it back: in quotes, a quote escaped
// by a backslash, and the backslashes before a quote doubled.
std::wstring quoted(const std::wstring& word) {
  std::wstring out = L"\"";
  // Backslashes are held back until the next character shows whether they must be doubled.
  std::size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Doubles the held backslashes and adds one for the quote itself: a\"b has one held, so three
    // are written and the result is "a\\\"b".
    if (c == L'"') backslashes = backslashes * 2 + 1;
    out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

std::wstring wide(const std::string& text) {
  std::optional<std::wstring> w = wide_of_utf8(text);
  if (!w) throw std::runtime_error("not UTF-8: " + text);
  return *w;
}

// The std handles a child gets: its input, and its output and errors.
struct child_handles {
  HANDLE input;
  HANDLE output;
  HANDLE errors;
};

// Takes line by value because CreateProcessW may write into the buffer it is given.
HANDLE start_line(std::wstring line, const std::string& dir,
                  const child_handles& handles, DWORD flags,
                  const std::optional<std::vector<std::string>>& env) {
  std::wstring block;
  if (env) {
    // Each variable ends in a NUL and one more ends the block: A=1 and B=2 give A=1\0B=2\0\0.
    for (const std::string& v : *env) block += wide(v) + L'\0';
    block += L'\0';
  }
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = handles.input;
  start.hStdOutput = handles.output;
  start.hStdError = handles.errors;
  // The child inherits only handles marked inheritable, and a caller's output need not be; the
  // mark stays on it afterwards.
  if (handles.output != nullptr)
    SetHandleInformation(handles.output, HANDLE_FLAG_INHERIT,
                         HANDLE_FLAG_INHERIT);
  PROCESS_INFORMATION process{};
  std::wstring where = dir.empty() ? std::wstring() : wide(dir);
  BOOL started = CreateProcessW(
      nullptr, line.data(), nullptr, nullptr, TRUE,
      CREATE_UNICODE_ENVIRONMENT | flags, env ? block.data() : nullptr,
      where.empty() ? nullptr : where.c_str(), &start, &process);
  if (!started) throw std::runtime_error("CreateProcessW failed");
  CloseHandle(process.hThread);
  return process.hProcess;
}

HANDLE open_nul(DWORD access) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherit, OPEN_EXISTING, 0, nullptr);
}

std::wstring line_of(const std::vector<std::string>& words) {
  std::wstring line;
  for (const std::string& w : words) {
    if (!line.empty()) line += L' ';
    line += quoted(wide(w));
  }
  return line;
}

// Runs line with its output into a pipe, and collects it.
win32_run run_collected(const std::wstring& line,
                        const std::optional<std::vector<std::string>>& env) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0))
    throw std::runtime_error("CreatePipe");
  // Keeps the reading end out of the child, which needs only the writing one.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  HANDLE process = nullptr;
  try {
    process = start_line(line, "",
                         {GetStdHandle(STD_INPUT_HANDLE), write_end,
                          GetStdHandle(STD_ERROR_HANDLE)},
                         0, env);
  } catch (...) {
    CloseHandle(read_end);
    CloseHandle(write_end);
    throw;
  }
  // The child has its own copy by now. Were this one left open, the pipe would never report its
  // end and the loop below would hang.
  CloseHandle(write_end);
  std::string output;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(read_end, buf, sizeof buf, &got, nullptr) && got > 0)
    output.append(buf, got);
  CloseHandle(read_end);
  // Waits only after the output is drained, since a child blocked on a full pipe would never exit.
  return {wait_win32_process(process, -1), output};
}

}  // namespace

void* start_win32_process(const std::vector<std::string>& words,
                          const std::string& dir, void* output,
                          const std::optional<std::vector<std::string>>& env) {
  // Only a NUL handle opened here is closed here; output stays the caller's.
  HANDLE nul = output == nullptr ? open_nul(GENERIC_WRITE) : nullptr;
  try {
    HANDLE process = start_line(
        line_of(words), dir,
        {GetStdHandle(STD_INPUT_HANDLE), nul != nullptr ? nul : output,
         GetStdHandle(STD_ERROR_HANDLE)},
        0, env);
    if (nul != nullptr) CloseHandle(nul);
    return process;
  } catch (...) {
    if (nul != nullptr) CloseHandle(nul);
    throw std::runtime_error("CreateProcessW " + words[0]);
  }
}

int wait_win32_process(void* process, double timeout) {
  // Seconds become milliseconds: 2.5 gives 2500.
  DWORD wait = timeout < 0 ? INFINITE : static_cast<DWORD>(timeout * 1000);
  int code = -1;
  if (WaitForSingleObject(process, wait) != WAIT_OBJECT_0) {
    TerminateProcess(process, 1);
    // TerminateProcess only requests the end, so this waits until the process is really gone; code
    // stays -1.
    WaitForSingleObject(process, INFINITE);
  } else {
    DWORD exit_code = 0;
    GetExitCodeProcess(process, &exit_code);
    code = static_cast<int>(exit_code);
  }
  CloseHandle(process);
  return code;
}

win32_run run_win32_process(const std::vector<std::string>& words,
                            const std::vector<std::string>& env) {
  return run_collected(line_of(words), env);
}

std::string command_line_of(const std::vector<std::string>& words) {
  return utf8_of_wide(line_of(words));
}

win32_run run_win32_line(const std::string& line,
                         const std::vector<std::string>& env) {
  return run_collected(wide(line), env);
}

int run_win32_in_console(const std::string& line,
                         const std::vector<std::string>& env, double timeout) {
  HANDLE nul = open_nul(GENERIC_READ);
  HANDLE process = nullptr;
  try {
    process = start_line(wide(line), "", {nul, nullptr, nullptr},
                         CREATE_NO_WINDOW, env);
  } catch (...) {
    CloseHandle(nul);
    throw;
  }
  CloseHandle(nul);
  return wait_win32_process(process, timeout);
}

std::string test_program_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(),
                                      static_cast<DWORD>(path.size()));
    // A path that does not fit is cut and its length returned as the full buffer size, so only a
    // smaller length is complete. Otherwise the buffer doubles: 260, 520, 1040.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return utf8_of_wide(path.substr(0, path.find_last_of(L'\\')));
}

}  // namespace qx::testing

#endif
