#!/usr/bin/env bash
# How qx compares with the plain tools and with itself on one core, as
# ratios of wall and CPU time (user + system), for each file size and for
# 1 core, 2 cores and all cores (taskset). Every pair runs interleaved:
# ROUNDS rounds, each timing A then B with hyperfine (RUNS runs each, the
# folder prepared afresh before every run); a round gives one ratio of the
# means, and the table shows the median ratio with the lowest and highest.
#
#   bench/speed_table.sh [work folder]
#   SIZES="50000 2000000 536870912 2147483647" CORES="1 2 all" ROUNDS=5 RUNS=3
#
# Rows:
#   split   qx F -N            vs  qx F -N on one core (taskset -c 0)
#   split   qx F -N            vs  split -b <qx's part size> F
#   split   qx F -u            vs  cp F F2
#   split   qx F (its own part count)  vs  cp F F2  (the CPU column counts)
#   combine qx F.b01           vs  cat parts > F && sync F && rm parts
#   combine qx F.b01           vs  cat parts > F && sync F
# N is 10 for 50 kB, 200 for 2 MB and the default (255 parts at most)
# beyond. The quota row (threads where a CPU quota, not the affinity, holds
# the process) needs a cgroup v2 of its own: it is run when systemd-run can
# make one (systemd-run --scope -p CPUQuota=100%), and skipped otherwise.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
qx=${QX:-"$top/build/qx"}  # QX=path times another build
work=${1:-$(mktemp -d "${TMPDIR:-/tmp}/qx-speed-XXXXXX")}
sizes=${SIZES:-50000 2000000 536870912 2147483647}
cores_list=${CORES:-1 2 all}
rounds=${ROUNDS:-5}
runs=${RUNS:-3}

for tool in hyperfine taskset python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 2; }
done
[ -x "$qx" ] || { echo "build qx first: cmake --preset default && cmake --build --preset default"; exit 2; }
mkdir -p "$work"
cd "$work"
all_cpus=$(taskset -pc $$ | sed 's/.*: //')

cpus_of() {
  case $1 in
    1) echo 0 ;;
    2) echo 0,1 ;;
    all) echo "$all_cpus" ;;
  esac
}

. "$top/bench/interleaved_round.sh"

# A row: ROUNDS interleaved rounds, then the median ratios A/B.
row() {  # label cpus prepare_a a prepare_b b
  local label=$1 out=""
  shift
  for ((i = 0; i < rounds; i++)); do out+="$(round "$@")"$'\n'; done
  python3 - "$label" "$out" <<'EOF'
import statistics, sys
label, text = sys.argv[1], sys.argv[2]
rows = [list(map(float, l.split())) for l in text.splitlines() if l.strip()]
wall = sorted(a / b for a, _, b, _ in rows)
cpu = sorted(c / d for _, c, _, d in rows)
med = lambda v: statistics.median(v)
print(f"{label:52s} wall {med(wall):5.2f} [{wall[0]:.2f}..{wall[-1]:.2f}]"
      f"  cpu {med(cpu):5.2f} [{cpu[0]:.2f}..{cpu[-1]:.2f}]"
      f"  ({med([r[0] for r in rows]) * 1000:.1f} ms vs {med([r[2] for r in rows]) * 1000:.1f} ms)")
EOF
}

count_of() {
  case $1 in
    50000) echo 10 ;;
    2000000) echo 200 ;;
    *) echo 0 ;;
  esac
}

echo "qx speed table: ratios A/B, median [lowest..highest] of $rounds interleaved rounds of $runs runs; $(nproc) cores here"
for size in $sizes; do
  src="$work/F$size"
  [ -f "$src" ] && [ "$(stat -c %s "$src")" -eq "$size" ] || head -c "$size" /dev/urandom >"$src"
  n=$(count_of "$size")
  param=""
  [ "$n" -gt 0 ] && param="-$n"
  # qx's own part size, for split -b.
  rm -rf probe && mkdir probe && (cd probe && "$qx" "$src" $param -q)
  count=$(ls probe | wc -l)
  part_size=$(( (size + count - 1) / count ))
  first=$(ls probe | grep '\.b01$')
  base=${first%.b01}
  mkdir -p "parts$size" && rm -f "parts$size"/* && cp probe/* "parts$size"/
  rm -rf probe
  fresh="rm -rf run && mkdir run"
  with_parts="rm -rf run && mkdir run && cp parts$size/* run/ && sync"
  for c in $cores_list; do
    cpus=$(cpus_of "$c")
    tag="$size B, $c core(s)"
    row "split $param: qx / qx on one core [$tag]" "$cpus" \
      "$fresh" "cd run && exec $qx $src $param -q" \
      "$fresh" "cd run && exec taskset -c 0 $qx $src $param -q"
    row "split $param: qx / split -b $part_size [$tag]" "$cpus" \
      "$fresh" "cd run && exec $qx $src $param -q" \
      "$fresh" "cd run && exec split -b $part_size $src"
    row "split -u: qx / cp [$tag]" "$cpus" \
      "$fresh" "cd run && exec $qx $src $param -u -q" \
      "$fresh" "exec cp $src run/F2"
    row "split (default parts): qx / cp [$tag]" "$cpus" \
      "$fresh" "cd run && exec $qx $src -q" \
      "$fresh" "exec cp $src run/F2"
    row "combine: qx / cat+sync+rm [$tag]" "$cpus" \
      "$with_parts" "cd run && exec $qx $base.b01 -q" \
      "$with_parts" "cd run && cat $base.b?? >F && sync F && rm $base.b??"
    row "combine: qx / cat+sync [$tag]" "$cpus" \
      "$with_parts" "cd run && exec $qx $base.b01 -q" \
      "$with_parts" "cd run && cat $base.b?? >F && sync F"
  done
  if systemd-run --scope -q -p CPUQuota=100% true 2>/dev/null; then
    row "split $param: qx under a 1-core quota / qx on one core [$size B]" \
      "$all_cpus" \
      "$fresh" "cd run && exec systemd-run --scope -q -p CPUQuota=100% $qx $src $param -q" \
      "$fresh" "cd run && exec systemd-run --scope -q -p CPUQuota=100% taskset -c 0 $qx $src $param -q"
  else
    echo "split under a CPU quota [$size B]: skipped, systemd-run cannot make a cgroup here"
  fi
  rm -rf run
done
echo "files: $work"
