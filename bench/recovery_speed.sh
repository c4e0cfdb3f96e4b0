#!/usr/bin/env bash
# What recovery parts cost, as ratios of wall and CPU time (user + system)
# with hyperfine, and, where par2 is installed (Debian package "par2"; for
# this comparison only), how qx compares with it. Every pair runs
# interleaved: ROUNDS rounds, each timing A then B (RUNS runs each, the
# folder prepared afresh before every run); the table shows the median
# ratio of the rounds' means with the lowest and highest, the median
# times, and the extra CPU time of A over B as source bytes per CPU second.
#
#   bench/recovery_speed.sh [size in MiB, default 512] [work folder]
#   ROUNDS=5 RUNS=2 N=<recovery count, default 5% of the part count>
#
# Rows, for a file F of random bytes cut into qx's default part count P:
#   split   qx F -p 8, qx F -p N       vs  qx F           (all cores, one core)
#   combine qx F.b01, 1, 8, N lost     vs  qx F.b01, none lost (all, one core)
#   par2    qx F -p N                  vs  par2 create -r5 -s<qx's part size> F
#   par2    qx F.b01, N parts lost     vs  par2 repair, the same N blocks zeroed
# par2 is given qx's part size as its block size, so that -r5 makes as many
# recovery blocks as -p N makes recovery parts and the same losses are
# repaired. qx's combine makes the rebuilt file durable (fsync); par2's
# repair does not.
#
# The work folder (default: a new one under ${TMPDIR:-/var/tmp}, on disk
# rather than in memory) is removed at the end unless it was given.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
qx=${QX:-"$top/build/qx"}  # QX=path times another build
mib=${1:-512}
rounds=${ROUNDS:-5}
runs=${RUNS:-2}

for tool in hyperfine taskset python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 2; }
done
[ -x "$qx" ] || { echo "build qx first: cmake --preset default && cmake --build --preset default"; exit 2; }
if [ -n "${2:-}" ]; then
  work=$2
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/var/tmp}/qx-recovery-XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
cd "$work"
all_cpus=$(taskset -pc $$ | sed 's/.*: //')
one_cpu=$(echo "$all_cpus" | sed 's/[-,].*//')

size=$((mib << 20))
# F is named "data" (par2 0.8.1 fails on one-letter names), and from the
# folder beside it, as a user in the work folder would name it.
[ -f data ] && [ "$(stat -c %s data)" -eq "$size" ] || head -c "$size" /dev/urandom >data
src=../data

# The parts as qx cuts F, and how many.
rm -rf probe && mkdir probe && (cd probe && "$qx" "$src" -q)
parts=$(ls probe | wc -l)
first=$(ls probe | grep '\.b01$')
base=${first%.b01}
rm -rf probe
n=${N:-$(( (parts * 5 + 50) / 100 ))}
[ "$n" -ge 1 ] || n=1
# The data bytes of every part but the last, as par2's block size (a
# multiple of 4).
block=$(( (size + parts - 1) / parts ))
block=$(( (block + 3) / 4 * 4 ))
rm -rf parts && mkdir parts && (cd parts && "$qx" "$src" -p "$n" -q)
data_bytes=$(cat parts/$base.b?? | wc -c)
recovery_bytes=$(cat parts/$base.r?? | wc -c)

# The data parts a combine finds lost: k of them, spread over the set.
lost_parts() {  # k
  local k=$1 i
  for ((i = 0; i < k; i++)); do printf "run/$base.b%02x " $((i * parts / k + 1)); done
}

. "$top/bench/interleaved_round.sh"

# A row: ROUNDS interleaved rounds, then the median ratios A/B.
row() {  # label cpus prepare_a a prepare_b b
  local label=$1 out=""
  shift
  for ((i = 0; i < rounds; i++)); do out+="$(round "$@")"$'\n'; done
  python3 - "$label" "$out" "$size" <<'EOF'
import statistics, sys
label, text, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
rows = [list(map(float, l.split())) for l in text.splitlines() if l.strip()]
wall = sorted(a / b for a, _, b, _ in rows)
cpu = sorted(c / d for _, c, _, d in rows)
med = statistics.median
extra = med([c - d for _, c, _, d in rows])
# The extra CPU time as source bytes a CPU second, where A takes more.
more = f"  extra cpu {extra * 1000:5.0f} ms = {size / extra / 1e9:5.2f} GB/s" if extra > 0 else ""
print(f"{label:44s} wall {med(wall):5.3g} [{wall[0]:.3g}..{wall[-1]:.3g}]"
      f"  cpu {med(cpu):5.3g} [{cpu[0]:.3g}..{cpu[-1]:.3g}]"
      f"  {med([r[0] for r in rows]) * 1000:6.0f} / {med([r[2] for r in rows]) * 1000:6.0f} ms{more}")
EOF
}

fresh="rm -rf run && mkdir run"
with_parts="rm -rf run && mkdir run && cp parts/* run/ && sync"
lose() { echo "$with_parts && rm -f $(lost_parts "$1")"; }

echo "F: $mib MiB in $parts parts; -p $n writes $recovery_bytes bytes of recovery parts beside $data_bytes of data parts" \
  "($(python3 -c "print(f'{$recovery_bytes / $size:.4f}')") of F; $n/$parts = $(python3 -c "print(f'{$n / $parts:.4f}')"))"
echo "ratios A / B: median [lowest..highest] of $rounds interleaved rounds of $runs runs; $(nproc) cores here"
for c in all one; do
  cpus=$all_cpus
  [ "$c" = one ] && cpus=$one_cpu
  for p in 8 "$n"; do
    row "split: qx F -p $p / qx F [$c]" "$cpus" \
      "$fresh" "cd run && exec $qx $src -p $p -q" \
      "$fresh" "cd run && exec $qx $src -q"
  done
  for k in 1 8 "$n"; do
    row "combine: $k lost / none lost [$c]" "$cpus" \
      "$(lose "$k")" "cd run && exec $qx $base.b01 -q" \
      "$with_parts" "cd run && exec $qx $base.b01 -q"
  done
done

if command -v par2 >/dev/null; then
  # par2's files of F, and F with the blocks of the lost parts zeroed.
  rm -rf par && mkdir par && ln data par/data
  (cd par && par2 create -q -q -r5 -s"$block" data.par2 data)
  rm par/data
  zeroed="rm -rf run && mkdir run && cp data par/* run/"
  for ((i = 0; i < n; i++)); do
    zeroed+=" && dd if=/dev/zero of=run/data bs=$block seek=$((i * parts / n)) count=1 conv=notrunc status=none"
  done
  zeroed+=" && sync"
  row "par2: qx F -p $n / par2 create -r5" "$all_cpus" \
    "$fresh" "cd run && exec $qx $src -p $n -q" \
    "$fresh && ln data run/data" "cd run && exec par2 create -q -q -r5 -s$block data.par2 data"
  row "par2: qx F.b01 / par2 repair, $n lost" "$all_cpus" \
    "$(lose "$n")" "cd run && exec $qx $base.b01 -q" \
    "$zeroed" "cd run && exec par2 repair -q -q data.par2"
else
  echo "par2: not installed, its rows skipped"
fi
rm -rf run par
