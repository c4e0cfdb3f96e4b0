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

# One wine server for the whole suite, started before the first test and
# kept until the last: a test program started while the server of the one
# before shuts down fails at once, with no output.
prefix=$PWD/build-windows/wineprefix
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
WINEPREFIX=$prefix "$wineserver" -p
trap 'WINEPREFIX=$prefix "$wineserver" -k || true' EXIT
# The first programs of a wine session start its services; a test program
# that ended while they started hung in its exit until ctest's timeout. One
# run of qx.exe first lets them come up.
wine64=$(sed -n 's/^QX_WINE64:FILEPATH=//p' build-windows/CMakeCache.txt)
WINEPREFIX=$prefix timeout 120 "$wine64" build-windows/qx.exe --version >/dev/null || true

log=build-windows/ctest.log
status=0
ctest --preset windows 2>&1 | tee "$log" || status=$?
if ((status != 0)); then
  # A test that fails again on its own is a failure; one that passes then
  # is named, so that a wine start-up that failed, or a test program that
  # passed and then hung in wine's exit, is seen, not hidden.
  echo "windows: running the failed tests again, one at a time"
  ctest --preset windows --rerun-failed -j 1 2>&1 | tee "$log.again" ||
    { echo "windows: tests failed under wine" >&2; exit 1; }
  echo "windows: failed once under wine, passed on their own:" \
    "$(sed -n '/^The following tests FAILED:/,$ s/^[[:space:]]*[0-9]* - \([^ ]*\).*$/\1/p' "$log" | tr '\n' ' ')"
fi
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
