#!/usr/bin/env bash
# qx's main job on a sample: cut a generated file into parts, then rebuild
# it from the parts and compare it with the original.
set -euo pipefail
qx="$(cd "$(dirname "$0")/.." && pwd)/build/qx"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

head -c 100000 /dev/urandom >sample.bin
cp -p sample.bin original.bin
echo "== qx sample.bin -5"
QX_G= "$qx" sample.bin -5
ls -l sample.b0*
rm sample.bin
echo
echo "== qx sample.b01"
QX_G= "$qx" sample.b01
cmp sample.bin original.bin
echo
echo "sample.bin rebuilt byte for byte; parts left: $(ls sample.b0* 2>/dev/null | wc -l)"
