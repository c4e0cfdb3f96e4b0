// console_probe FILE: writes into FILE (UTF-8) what a program run in this
// console finds of it: the line "code page N", the console's output code
// page, then the rows of its screen up to the cursor's, without the blanks
// at their ends. The tests' batch files run it last, where a program the
// user starts next in the same window would run.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8_of(const wchar_t* text, int length) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr,
                                 nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr,
                        nullptr);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (screen == INVALID_HANDLE_VALUE ||
      !GetConsoleScreenBufferInfo(screen, &info))
    return 3;
  std::string report = "code page " + std::to_string(GetConsoleOutputCP());
  std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
  for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
    DWORD got = 0;
    ReadConsoleOutputCharacterW(screen, row.data(), info.dwSize.X, COORD{0, y},
                                &got);
    std::string line = utf8_of(row.data(), static_cast<int>(got));
    line.erase(line.find_last_not_of(' ') + 1);
    report += "\n" + line;
  }
  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 4;
  std::fwrite(report.data(), 1, report.size(), out);
  return std::fclose(out) == 0 ? 0 : 4;
}
