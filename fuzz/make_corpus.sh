#!/usr/bin/env bash
# Seeds for the fuzz targets: part files that qx itself cuts from sample
# files (both styles, AUTOBIN-wrapped, upload files), joined into sets for
# the combine target; mixed-style sets with forged headers that pass their
# CRC, and recovery parts of both versions (fuzz/forge_sets.py); the
# recovery parts qx writes, alone and in sets (fuzz/witness_seeds.py: the
# files of a set beside those of other cuts and versions, misnamed and
# damaged); and a few hand-made command lines, range lists and
# send-command templates.
# Usage: fuzz/make_corpus.sh path/to/qx corpus-dir
set -euo pipefail
qx=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
out=$(mkdir -p "$2" && realpath "$2")
for t in part_reader recovery_reader combine recovery_combine range \
  command_line send_command; do
  mkdir -p "$out/$t"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

head -c 12000 /dev/zero | tr '\0' 'A' >demo.txt
touch -d '1998-07-04 15:30:12' demo.txt
head -c 15000 /dev/urandom >rand.bin

n=0
# seed TARGET TEXT: one seed file, backslash escapes of TEXT expanded.
seed() {
  n=$((n + 1))
  printf '%b' "$2" >"$out/$1/seed-$n"
}
# part_seed FILE: a part for the reader, behind a buffer-size byte.
part_seed() {
  n=$((n + 1))
  { printf '\x07'; cat "$1"; } >"$out/part_reader/seed-$n"
}
# recovery_seed FILE: a recovery part for its reader, behind a buffer-size
# byte.
recovery_seed() {
  n=$((n + 1))
  { printf '\x07'; cat "$1"; } >"$out/recovery_reader/seed-$n"
}
# set_seed OPTIONS FILE...: a set for the combine target, "#~#~" between
# the parts.
set_seed() {
  n=$((n + 1))
  local f=$out/combine/seed-$n first=1
  printf '%b' "$1" >"$f"
  shift
  for p in "$@"; do
    ((first)) || printf '#~#~' >>"$f"
    first=0
    cat "$p" >>"$f"
  done
}

run() { QX_G= "$qx" "$@" -q; }

for style in new old; do
  mkdir "$style" && cd "$style"
  opt=()
  [[ $style == old ]] && opt=(-o)
  cp -p ../demo.txt ../rand.bin .
  run demo.txt -5000 "${opt[@]}"
  run rand.bin -3 "${opt[@]}"
  for p in demo.b0? rand.b0?; do part_seed "$p"; done
  set_seed '\x00' demo.b01 demo.b02 demo.b03
  set_seed '\x20' rand.b01 rand.b02 rand.b03
  set_seed '\x09' rand.b01 rand.b03 rand.b02
  set_seed '\x41' demo.b01 demo.b02
  run demo.txt -5000 -b "${opt[@]}"
  part_seed demo.u01
  run demo.txt -5000 -u "${opt[@]}"
  part_seed demo.upl
  cd ..
done
set_seed '\x00' new/demo.b01 old/demo.b02 new/demo.b03
set_seed '\x12' old/rand.b01 new/rand.b02 old/rand.b03
# A twin of demo.txt, edited in part 2 (the same name, size and time), and
# fifth files under another spelling of part 1's or part 2's name: another
# set's part 1, the twin's part 2 in capitals beside the set's, a copy.
mkdir twin && cp -p demo.txt twin/ && cd twin
printf 'B' | dd of=demo.txt bs=1 seek=7000 conv=notrunc status=none
touch -d '1998-07-04 15:30:12' demo.txt
run demo.txt -5000
cd ..
set_seed '\x80' new/demo.b01 new/demo.b02 new/demo.b03 /dev/null new/rand.b01
set_seed '\x80' new/demo.b01 new/rand.b02 new/demo.b03 /dev/null new/rand.b01
set_seed '\xc0' new/demo.b01 twin/demo.b02 new/demo.b03 /dev/null new/demo.b02
set_seed '\xc0' new/demo.b01 new/demo.b02 new/demo.b03 /dev/null new/demo.b02
python3 "$here/forge_sets.py" "$out"

# The versions of set.bin that fuzz_recovery_combine cuts in memory, cut
# here by qx at the same fixed times: the genuine set, a later cut of it,
# a twin (edited within part 2, the same name, size and time), an edited
# version of another time (edited within part 3), a cut in two parts and a
# longer version. fuzz/witness_seeds.py places them.
mkdir recovery && cd recovery
# version DIR SOURCE_BYTES EDIT_AT TIME SPLIT RECOVERY_COUNT
version() {
  mkdir "$1"
  seq 1 5000 | head -c "$2" >"$1/set.bin"
  if (($3 > 0)); then
    printf 'edit!\n' | dd of="$1/set.bin" bs=1 seek="$3" conv=notrunc \
      status=none
  fi
  touch -d "@$4" "$1/set.bin"
  (cd "$1" && TZ=UTC0 run set.bin "$5" -p "$6")
}
version v0 14000 0 952689600 -5000 3
version v1 14000 0 952689600 -5200 3
version v2 14000 7000 952689600 -5000 3
version v3 14000 12000 952689602 -5000 3
version v4 14000 0 952689600 -7000 2
version v5 15000 0 952689600 -5000 3
python3 "$here/witness_seeds.py" "$out/recovery_combine" v0 v1 v2 v3 v4 v5
# The recovery parts qx writes, for their reader too: these in five slices
# of 1024 bytes, and those of a set of twelve parts in one slice.
for r in v0/set.r0?; do recovery_seed "$r"; done
seq 1 12000 | head -c 60000 >one.bin
run one.bin -5000 -p 2
for r in one.r0?; do recovery_seed "$r"; done
cd ..

seed range '9-f,3C-,-4,2'
seed range 'b01-b05,b0a'
seed range ' 0x1-0x2,-,,'
seed range '+5--3,fff'

seed command_line 'in.dat\x00-5000'
seed command_line 'in.dat\x00-3\x00-o\x00-sh'
seed command_line 'in.dat\x00-u\x00up\x00-+\x00-lc'
seed command_line 'in.dat\x00-u2\x00box\x00-s2\x00sp ibm @dl #0'
seed command_line 'in.dat\x00-sfl\x00cmd.txt\x00-r\x002-3'
seed command_line 'in.dat\x00-1\x00-b'
seed command_line 'IN.DAT\x00-999999999999'
seed command_line 'in.b01\x00-dp\x00-nd'
seed command_line 'in.b01\x00-u\x00out.bin\x00-t'
seed command_line '*.B01\x00-sh'

seed send_command 'sp ibm @dl #0 %%n\n'
seed send_command 'sp %n @ww\n%o %P/%Q %p/%q\r\n\r\n'
seed send_command '%N%O%%%x%'
seed send_command 'line\rline\r\nline\x00after a NUL'
