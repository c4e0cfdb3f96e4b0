#!/usr/bin/env bash
# CI for Windows: cross-builds qx.exe with mingw-w64 (static), checks that it
# names only Windows' own DLLs, and runs the test suite under wine, whose
# prefix lives in the build folder (build-windows/wineprefix).
set -euo pipefail
cd "$(dirname "$0")/.."

# wine64 runs the 64-bit test programs, wine gives it its start-up files;
# the test programs build GoogleTest from googletest's sources and link
# libz-mingw-w64-dev's zlib; mandoc writes the zip's manuals, unzip lists
# the zip.
packages=(cmake make g++-mingw-w64-x86-64-posix wine64 wine googletest
          libz-mingw-w64-dev mandoc unzip)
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

# The zip for Windows users: qx.exe, README, licence and the manuals.
rm -f build-windows/qx-*-win64.zip
(cd build-windows && cpack -G ZIP) >build-windows/cpack.log 2>&1 ||
  { cat build-windows/cpack.log; echo "windows: cpack -G ZIP failed" >&2; exit 1; }
zips=(build-windows/qx-*-win64.zip)
scripts/check_windows_zip.sh "${zips[0]}"
