#!/usr/bin/env bash
# What qx and par2 each repair of the damage a radio link does, with the
# same redundancy: a file of 1,000,000 bytes cut into 10 parts with 2
# recovery parts (qx F -10 -p 2), and the same file with 20 % of recovery
# data for par2 (par2 create -r20, par2's own block size). Each row damages
# fresh copies the same way: qx's parts as they arrive, and for par2 the
# file with the same bytes lost (a lost or cut part's bytes zeroed, a
# damaged byte flipped); damage to part headers and names has no par2
# counterpart. Prints one markdown table row a pattern.
# Usage: bench/damage_table.sh [QX]   (default build/qx; needs par2 and
# python3)
set -euo pipefail
qx=$(realpath "${1:-build/qx}")
command -v par2 >/dev/null || { echo "par2 is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

size=1000000
part=100000
# Bytes that are the same on every run: a seeded generator.
python3 -c "import random,sys; r=random.Random(7); sys.stdout.buffer.write(bytes(r.getrandbits(8) for _ in range($size)))" >data
touch -d @952689600 data
mkdir sent && cp -p data sent/ && (cd sent && "$qx" data -10 -p 2 -q && rm data)
# An edited version, and a later cut of the file into 8 parts.
cp data edited && printf 'X' | dd of=edited bs=1 seek=500000 conv=notrunc 2>/dev/null
touch -d @952689700 edited
mkdir other && cp -p edited other/data && (cd other && "$qx" data -10 -p 2 -q && rm data)
mkdir later && cp -p data later/ && (cd later && "$qx" data -8 -q && rm data)
mkdir par && cp data par/ && (cd par && par2 create -q -q -r20 data.par2 data)

name() { printf 'data.b%02x' "$1"; }
flip() { # file offset: the byte there XOR 0x55
  python3 -c "import sys; f=open(sys.argv[1],'r+b'); f.seek(int(sys.argv[2])); b=f.read(1); f.seek(int(sys.argv[2])); f.write(bytes([b[0]^0x55]))" "$1" "$2"
}
zero() { # file offset length
  dd if=/dev/zero of="$1" bs=1 seek="$2" count="$3" conv=notrunc 2>/dev/null
}
# A part's data begins behind its header: the length of part 1's.
header=$(python3 -c "import sys; d=open(sys.argv[1],'rb').read(); print(d.index(b'\0')+6)" sent/data.b01)

# Each pattern: a description, then what it does to qx's files (in q/) and
# to par2's file (in p/data), as shell commands.
patterns=(
  "1 part lost|rm q/$(name 3)|zero p/data $((2 * part)) $part"
  "2 parts lost|rm q/$(name 3) q/$(name 7)|zero p/data $((2 * part)) $part; zero p/data $((6 * part)) $part"
  "3 parts lost|rm q/$(name 1) q/$(name 3) q/$(name 7)|zero p/data 0 $part; zero p/data $((2 * part)) $part; zero p/data $((6 * part)) $part"
  "3 parts with 1 damaged byte each, in other slices|flip q/$(name 2) $((header + 1000)); flip q/$(name 5) $((header + 50000)); flip q/$(name 8) $((header + 90000))|flip p/data $((part + 1000)); flip p/data $((4 * part + 50000)); flip p/data $((7 * part + 90000))"
  "3 parts with 1 damaged byte each, in one slice|flip q/$(name 2) $((header + 1000)); flip q/$(name 5) $((header + 1100)); flip q/$(name 8) $((header + 1200))|flip p/data $((part + 1000)); flip p/data $((4 * part + 1100)); flip p/data $((7 * part + 1200))"
  "2 parts cut short, 1 with a damaged byte where they are whole|truncate -s $((header + 40000)) q/$(name 4); truncate -s $((header + 60000)) q/$(name 6); flip q/$(name 9) $((header + 20000))|zero p/data $((3 * part + 40000)) 60000; zero p/data $((5 * part + 60000)) 40000; flip p/data $((8 * part + 20000))"
  "2 parts cut short, 1 with a damaged byte where both are cut|truncate -s $((header + 40000)) q/$(name 4); truncate -s $((header + 60000)) q/$(name 6); flip q/$(name 9) $((header + 80000))|zero p/data $((3 * part + 40000)) 60000; zero p/data $((5 * part + 60000)) 40000; flip p/data $((8 * part + 80000))"
  "3 parts cut to half|for k in 2 5 8; do truncate -s $((header + part / 2)) q/\$(name \$k); done|for k in 1 4 7; do zero p/data \$((k * part + part / 2)) $((part / 2)); done"
  "damaged header of part 1, 2 parts lost|flip q/$(name 1) 20; rm q/$(name 5) q/$(name 6)|zero p/data $((4 * part)) $((2 * part))"
  "parts 2 and 3 under each other's names|mv q/$(name 2) q/x; mv q/$(name 3) q/$(name 2); mv q/x q/$(name 3)|:"
  "a recovery part of an edited version, 1 part lost|cp other/data.r02 q/; rm q/$(name 4)|:"
  "part 1 of a later cut, 1 part lost|cp later/data.b01 q/; rm q/$(name 4)|:"
)

echo "| damage | qx | par2 |"
echo "|---|---|---|"
for p in "${patterns[@]}"; do
  IFS='|' read -r what to_qx to_par <<<"$p"
  rm -rf q p && cp -rp sent q && cp -rp par p
  eval "$to_qx"
  eval "$to_par"
  qx_result=failed
  if (cd q && "$qx" data.b01 -q) && cmp -s q/data data; then qx_result=repaired; fi
  par_result="—"
  if [[ $to_par != ":" ]]; then
    par_result=failed
    if (cd p && par2 repair -q -q data.par2 >/dev/null 2>&1) && cmp -s p/data data; then
      par_result=repaired
    fi
  fi
  echo "| $what | $qx_result | $par_result |"
done
