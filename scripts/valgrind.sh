#!/usr/bin/env bash
# Runs qx under valgrind memcheck: a split and a combine of a set in each
# style, and a split into AUTOBIN parts and into one upload file. Any
# memory error or lost block fails the script. (The buffers of the
# standard streams that sync_with_stdio(false) sets up stay reachable by
# the library's design and are no error.)
# Usage: scripts/valgrind.sh [path/to/qx]   (default build/qx)
set -euo pipefail
qx=$(realpath "${1:-$(dirname "$0")/../build/qx}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

memcheck() {
  echo "== qx $*"
  QX_G= valgrind -q --error-exitcode=99 --leak-check=full "$qx" "$@" -q
}

head -c 100000 /dev/urandom >sample.bin
cp -p sample.bin original.bin
for style in new old; do
  opt=()
  [[ $style == old ]] && opt=(-o)
  memcheck sample.bin -5 "${opt[@]}"
  rm sample.bin
  memcheck sample.b01
  cmp sample.bin original.bin
  [[ ! -e sample.b01 ]]
done
memcheck sample.bin -5 -b -s "sp all @ww"
ls sample.u05 >/dev/null
memcheck sample.bin -5 -u -+
ls sample.upl >/dev/null
echo "valgrind: no errors"
