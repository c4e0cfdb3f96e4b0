#!/usr/bin/env bash
# Times qx against plain copies of the same bytes, each run in a fresh
# folder, with hyperfine (Debian package "hyperfine"):
#   qx F          vs  cp F F2  and  split -n 255 F
#   qx F -b       vs  cp F F2
#   qx F.b01      vs  cat F.b?? > F; sync F
# then the peak memory and time of qx over growing sizes (GNU time).
#
#   bench/end_to_end.sh [size in MiB, default 512] [work folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
qx="$top/build/qx"
mib=${1:-512}
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/qx-bench-XXXXXX")}
runs=${RUNS:-10}

for tool in hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install hyperfine time)"; exit 2; }
done
[ -x "$qx" ] || { echo "build qx first: cmake --preset default && cmake --build --preset default"; exit 2; }

mkdir -p "$work/data"
cd "$work"
if [ ! -f data/F ] || [ "$(stat -c %s data/F)" -ne $((mib << 20)) ]; then
  head -c $((mib << 20)) /dev/urandom >data/F
fi
rm -rf data/parts && mkdir data/parts
(cd data/parts && "$qx" ../F -q)
parts_glob=f.b??  # F is folded to f
parts=$(ls data/parts | wc -l)
echo "F: $mib MiB, qx cuts it into $parts parts"

fresh='rm -rf run && mkdir run'
with_parts='rm -rf run && mkdir run && cp data/parts/* run/'
hyperfine --runs "$runs" --warmup 2 --export-csv split.csv \
  --prepare "$fresh" -n 'cp F F2' 'cp data/F run/F2' \
  --prepare "$fresh" -n 'qx F' "cd run && $qx ../data/F -q" \
  --prepare "$fresh" -n 'qx F -b' "cd run && $qx ../data/F -b -q" \
  --prepare "$fresh" -n 'split -n 255 F' 'cd run && split -n 255 ../data/F'
hyperfine --runs "$runs" --warmup 2 --export-csv combine.csv \
  --prepare "$with_parts" -n 'cat parts; sync' "cd run && cat $parts_glob >F && sync F" \
  --prepare "$with_parts" -n 'qx F.b01' "cd run && $qx f.b01 -q"

# Medians of the wall time, and the CPU time (user + system), each as a
# ratio to the first command of its run.
ratios() {
  awk -F, 'NR == 1 { next }
    NR == 2 { wall = $4; cpu = $5 + $6 }
    { printf "%-16s %9.1f ms %7.2f x %9.1f ms cpu %7.2f x\n",
             $1, $4 * 1000, $4 / wall, ($5 + $6) * 1000, ($5 + $6) / cpu }' "$1"
}
echo
echo "Medians, against the first command of each run:"
ratios split.csv
ratios combine.csv

echo
echo "Peak memory and time of qx by size:"
printf '%8s %12s %12s %12s\n' MiB split_s combine_s max_rss_KiB
for size in 64 256 1024; do
  rm -rf mem && mkdir mem && head -c $((size << 20)) /dev/urandom >mem/G
  sync  # each size starts with no dirty pages left from the one before
  split_s=$( { cd mem && /usr/bin/time -f '%e %M' "$qx" G -q; } 2>&1 | tail -1)
  rm mem/G
  sync
  combine_s=$( { cd mem && /usr/bin/time -f '%e %M' "$qx" g.b01 -q; } 2>&1 | tail -1)
  rss=$(( $(echo "$split_s" | cut -d' ' -f2) > $(echo "$combine_s" | cut -d' ' -f2) ?
          $(echo "$split_s" | cut -d' ' -f2) : $(echo "$combine_s" | cut -d' ' -f2) ))
  printf '%8s %12s %12s %12s\n' "$size" "${split_s% *}" "${combine_s% *}" "$rss"
done
rm -rf mem run
echo "results: $work/split.csv $work/combine.csv"
