#!/usr/bin/env bash
# CI for Windows: cross-builds qx.exe with mingw-w64 (static), checks that it
# names only Windows' own DLLs, and runs the test suite under wine, whose
# prefix lives in the build folder (build-windows/wineprefix).
set -euo pipefail
cd "$(dirname "$0")/.."

# wine64 runs the 64-bit test programs, wine gives it its start-up files;
# the test programs build GoogleTest from googletest's sources and link
# libz-mingw-w64-dev's zlib.
packages=(cmake make g++-mingw-w64-x86-64-posix wine64 wine googletest
          libz-mingw-w64-dev)
scripts/install_missing.sh "${packages[@]}"

export WINEDEBUG=-all
cmake --preset windows
cmake --build --preset windows

# qx.exe must run on a Windows with nothing installed: only system DLLs.
dlls=$(x86_64-w64-mingw32-objdump -p build-windows/qx.exe |
  sed -n 's/^[[:space:]]*DLL Name: //p')
echo "qx.exe imports: $(tr '\n' ' ' <<<"$dlls")"
system_dll='^(KERNEL32|USER32|SHELL32|ADVAPI32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+|WS2_32|bcrypt)\.dll$'
if grep -Eiv "$system_dll" <<<"$dlls"; then
  echo "windows: qx.exe needs the DLLs above, which Windows does not ship" >&2
  exit 1
fi
echo "windows: qx.exe built (static: no MinGW DLLs)"

log=build-windows/ctest.log
ctest --preset windows 2>&1 | tee "$log"
passed=$(grep -Ec ' Passed +[0-9.]+ sec' "$log" || true)
skipped=$(grep -Ec '\*\*\*Skipped' "$log" || true)
names=$(grep -E '\*\*\*Skipped' "$log" | sed -E 's/.*Test +#[0-9]+: ([^ ]+) .*/\1/' |
  tr '\n' ' ')
echo "windows: $passed tests passed under wine ($skipped skipped: ${names% })"

# --- Windows zip package: the packaging step (cpack -G ZIP in build-windows)
# --- goes here, after the tests. ---
