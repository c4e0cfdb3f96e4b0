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
  std::size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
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

}  // namespace

void* start_win32_process(const std::vector<std::string>& words,
                          const std::string& dir, void* output,
                          const std::optional<std::vector<std::string>>& env) {
  std::wstring line;
  for (const std::string& w : words) {
    if (!line.empty()) line += L' ';
    line += quoted(wide(w));
  }
  std::wstring block;
  if (env) {
    for (const std::string& v : *env) block += wide(v) + L'\0';
    block += L'\0';
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE nul = INVALID_HANDLE_VALUE;
  if (output == nullptr) {
    nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inherit, OPEN_EXISTING, 0, nullptr);
    output = nul;
  }
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = output;
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  SetHandleInformation(output, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  PROCESS_INFORMATION process{};
  std::wstring where = dir.empty() ? std::wstring() : wide(dir);
  BOOL started =
      CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT, env ? block.data() : nullptr,
                     where.empty() ? nullptr : where.c_str(), &start, &process);
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (!started) throw std::runtime_error("CreateProcessW " + words[0]);
  CloseHandle(process.hThread);
  return process.hProcess;
}

int wait_win32_process(void* process, double timeout) {
  DWORD wait = timeout < 0 ? INFINITE : static_cast<DWORD>(timeout * 1000);
  int code = -1;
  if (WaitForSingleObject(process, wait) != WAIT_OBJECT_0) {
    TerminateProcess(process, 1);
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
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0))
    throw std::runtime_error("CreatePipe");
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  void* process = nullptr;
  try {
    process = start_win32_process(words, "", write_end, env);
  } catch (...) {
    CloseHandle(read_end);
    CloseHandle(write_end);
    throw;
  }
  CloseHandle(write_end);
  std::string output;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(read_end, buf, sizeof buf, &got, nullptr) && got > 0)
    output.append(buf, got);
  CloseHandle(read_end);
  return {wait_win32_process(process, -1), output};
}

}  // namespace qx::testing

#endif
