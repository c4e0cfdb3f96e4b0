#!/usr/bin/env bash
# Parts travel between stations whatever machine they run on: every build
# named (linux-aarch64, linux-armhf, windows) cuts the same sources with the
# same date and options into exactly the bytes build/qx cuts, and combines
# the parts build/qx cut back into the source, with its date.
#   scripts/cross_round_trip.sh linux-aarch64 linux-armhf windows
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QX_G=1 TZ=UTC

# How each build is started: a cross build through the emulator its
# toolchain file chose for the tests (qemu-user for ARM, wine for
# qx.exe), all of them in the current directory.
run_build() {
  local build=$1
  shift
  if [[ $build == linux-x86_64 ]]; then
    "$root/build/qx" "$@"
    return
  fi
  local dir=$root/build-$build program=qx emulator
  [[ $build == windows ]] && program=qx.exe
  if [[ $build == windows ]]; then
    # wine64 as the tests run it: quiet, in the build's own prefix.
    emulator="/usr/bin/env;WINEDEBUG=-all;WINEPREFIX=$dir/wineprefix;"
    emulator+=$(sed -n 's/^QX_WINE64:FILEPATH=//p' "$dir/CMakeCache.txt")
  else
    emulator=$(sed -n 's/^QX_TEST_EMULATOR:INTERNAL=//p' "$dir/CMakeCache.txt")
  fi
  local run
  IFS=';' read -r -a run <<<"$emulator"
  "${run[@]}" "$dir/$program" "$@"
}

# Two sources: one cut into parts of a size that leaves a short last part,
# one whose name and date the parts carry through a whole-file CRC check.
python3 - "$work/source" <<'EOF'
import random, sys, os
os.makedirs(sys.argv[1])
r = random.Random(14)
open(sys.argv[1] + "/radio.bin", "wb").write(r.randbytes(123457))
open(sys.argv[1] + "/LOG.TXT", "wb").write(
    b"".join(b"QSO %05d 145.300 MHz\r\n" % i for i in range(3000)))
EOF
touch -d '2024-03-09 13:37:42' "$work/source/radio.bin"
touch -d '1999-12-31 23:59:58' "$work/source/LOG.TXT"

# Each case: the source, then the options; -sh keeps the console to
# machine-readable lines.
cases=(
  "radio.bin -5"
  "radio.bin -20000 -b"
  "radio.bin -7 -u -ll"
  "LOG.TXT -3 -u2 -lc"
  "LOG.TXT -6 -o"
  "LOG.TXT -4 -s2 \"SP ALL @ WW\" -+ -u"
)

cut() {  # cut BUILD DIR CASE
  local build=$1 dir=$2 words=$3
  mkdir -p "$dir"
  cp -p "$work/source/"* "$dir/"
  (cd "$dir" && eval "run_build $build $words -sh" >"$dir.console" 2>&1) || {
    echo "$build: qx $words failed:" >&2
    cat "$dir.console" >&2
    return 1
  }
  # Only the parts and upload files are compared, not the sources.
  (cd "$dir" && rm -f radio.bin LOG.TXT)
  [[ -n $(ls "$dir") ]] || { echo "$build: qx $words wrote nothing" >&2; return 1; }
}

status=0
for i in "${!cases[@]}"; do
  cut linux-x86_64 "$work/$i/linux-x86_64" "${cases[i]}"
  for build in "$@"; do
    cut "$build" "$work/$i/$build" "${cases[i]}"
    # Alike but for the time of the cut in #BIN# lines (see same_cut.py).
    if ! "$root/scripts/same_cut.py" "$work/$i/linux-x86_64" "$work/$i/$build"; then
      echo "$build: qx ${cases[i]} cuts other bytes than linux-x86_64" >&2
      status=1
    fi
  done
done
((status == 0)) || exit 1
echo "cross round trip: ${#cases[@]} cases cut alike, byte for byte but for the time of the cut in #BIN# lines, by linux-x86_64 $*"

# Every build rebuilds the sources from the parts of the x86-64 build (which
# are, as just shown, its own parts too) and gives back the bytes and date.
for build in linux-x86_64 "$@"; do
  for source in radio.bin LOG.TXT; do
    # Part names, and the name a part set carries, are in lower case.
    stem=${source%.*}
    stem=${stem,,}
    dir=$work/join-$build-$stem
    mkdir -p "$dir"
    # The plain cut of each source: parts name.b01 ...
    if [[ $source == radio.bin ]]; then from=$work/0/linux-x86_64; else from=$work/4/linux-x86_64; fi
    cp -p "$from/$stem".b* "$dir/"
    (cd "$dir" && run_build "$build" "$stem.b01" -sh >"$dir.console" 2>&1) || {
      echo "$build: qx $stem.b01 failed:" >&2
      cat "$dir.console" >&2
      exit 1
    }
    cmp "$work/source/$source" "$dir/${source,,}"
    if [[ $(stat -c %Y "$work/source/$source") != $(stat -c %Y "$dir/${source,,}") ]]; then
      echo "$build: $source rebuilt with another date" >&2
      exit 1
    fi
  done
done
echo "cross round trip: linux-x86_64 $* each rebuild both sources, bytes and dates, from the others' parts"

# Names that differ by design on Windows, where names are characters and
# some are devices: qx.exe cuts a source named beyond ASCII into parts
# named by its characters, the header carrying the name in code page 850;
# both qx.exe and build/qx rebuild it from those parts (qx.exe as
# "müller_b.jpg", build/qx, which keeps a header's bytes, as
# "m_ller_b.jpg"). A set build/qx cut from aux.c, held on Windows as
# _aux.b01 ..., qx.exe rebuilds as _aux.c.
for build in "$@"; do
  [[ $build == windows ]] || continue
  dir=$work/names-windows
  mkdir -p "$dir/cut"
  cp -p "$work/source/radio.bin" "$dir/cut/Müller Bild.jpg"
  (cd "$dir/cut" && run_build windows "Müller Bild.jpg" -2 -sh >"$dir/cut.console" 2>&1) || {
    echo "windows: qx.exe \"Müller Bild.jpg\" -2 failed:" >&2
    cat "$dir/cut.console" >&2
    exit 1
  }
  for k in 1 2; do
    [[ -f $dir/cut/müller_b.b0$k ]] || { echo "windows: no part müller_b.b0$k, but: $(ls "$dir/cut")" >&2; exit 1; }
  done
  if ! grep -aq $'^M\x81ller B.jpg$' "$dir/cut/müller_b.b01"; then
    echo "windows: the header of müller_b.b01 does not carry M\\x81ller B.jpg" >&2
    exit 1
  fi
  for receiver in windows linux-x86_64; do
    mkdir -p "$dir/$receiver"
    cp -p "$dir/cut/"*.b0? "$dir/$receiver/"
    (cd "$dir/$receiver" && run_build "$receiver" müller_b.b01 -sh >"$dir/$receiver.console" 2>&1) || {
      echo "$receiver: qx müller_b.b01 failed:" >&2
      cat "$dir/$receiver.console" >&2
      exit 1
    }
  done
  cmp "$work/source/radio.bin" "$dir/windows/müller_b.jpg"
  cmp "$work/source/radio.bin" "$dir/linux-x86_64/m_ller_b.jpg"

  mkdir -p "$dir/aux"
  cp -p "$work/source/radio.bin" "$dir/aux/aux.c"
  (cd "$dir/aux" && "$root/build/qx" aux.c -3 -q && rm aux.c &&
    for f in aux.b0?; do mv "$f" "_$f"; done)
  (cd "$dir/aux" && run_build windows aux.b01 -sh >"$dir/aux.console" 2>&1) || {
    echo "windows: qx.exe aux.b01 failed:" >&2
    cat "$dir/aux.console" >&2
    exit 1
  }
  cmp "$work/source/radio.bin" "$dir/aux/_aux.c"
  grep -q '^\[QX\]:109 "_aux.c" 123457' "$dir/aux.console" || {
    echo "windows: qx.exe aux.b01 did not name _aux.c:" >&2
    cat "$dir/aux.console" >&2
    exit 1
  }
  echo "cross round trip: windows cuts Müller Bild.jpg as müller_b.b01 ..., which windows and linux-x86_64 rebuild; windows rebuilds aux.c cut by linux-x86_64 as _aux.c"
done
