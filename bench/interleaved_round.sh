# Sourced by the bench scripts. One round: A and B timed by hyperfine
# ($runs runs each, each run prepared afresh), their means kept as
# "wall_a cpu_a wall_b cpu_b" (cpu: user + system).
round() {  # cpus prepare_a a prepare_b b
  hyperfine -N --runs "$runs" --export-json round.json \
    --prepare "sh -c '$2'" "taskset -c $1 sh -c '$3'" \
    --prepare "sh -c '$4'" "taskset -c $1 sh -c '$5'" >/dev/null 2>&1
  python3 - <<'PY'
import json
r = json.load(open("round.json"))["results"]
print(" ".join(f"{x['mean']} {x['user'] + x['system']}" for x in r))
PY
}
