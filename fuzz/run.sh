#!/usr/bin/env bash
# Runs fuzz targets one after another, each for a fixed time, on seeds that
# fuzz/make_corpus.sh cuts with qx; a finding fails the script and leaves
# its input in the work folder.
# Usage: fuzz/run.sh BUILD_DIR QX SECONDS WORK_DIR [TARGET...]
set -euo pipefail
build=$(realpath "$1")
qx=$2
seconds=$3
work=$(mkdir -p "$4" && realpath "$4")
shift 4
targets=("$@")
((${#targets[@]})) || targets=(part_reader recovery_reader combine recovery_combine range
  command_line send_command)

here=$(dirname "$(realpath "$0")")
"$here/make_corpus.sh" "$qx" "$work/corpus"
for t in "${targets[@]}"; do
  # The part file tokens help the targets that read part files.
  dict=()
  case $t in
    combine) max_len=40000 dict=(-dict="$here/part_files.dict") ;;
    part_reader) max_len=20000 dict=(-dict="$here/part_files.dict") ;;
    recovery_reader) max_len=20000 dict=(-dict="$here/part_files.dict") ;;
    recovery_combine) max_len=20000 dict=(-dict="$here/part_files.dict") ;;
    send_command) max_len=1024 ;;
    command_line) max_len=512 ;;
    *) max_len=300 ;;
  esac
  echo "== fuzz_$t for ${seconds}s"
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len="$max_len" \
    "${dict[@]}" \
    -print_final_stats=1 -artifact_prefix="$work/$t-" "$work/corpus/$t" \
    >"$work/$t.log" 2>&1 || {
    tail -60 "$work/$t.log"
    exit 1
  }
  grep -E '^#[0-9]+.*DONE|^Done|stat::number_of_executed_units' "$work/$t.log"
done
