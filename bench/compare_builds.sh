#!/usr/bin/env bash
# Runs the Google Benchmark programs of two build trees side by side in one run and prints,
# for every benchmark both have, the median of REPS repetitions in each and their ratio.
# The two programs of a pair take turns, REPS times, so that a change in the machine's load
# falls on both.
#
#     bench/compare_builds.sh BEFORE_BUILD AFTER_BUILD [REPS] [PROGRAM...]
#
# PROGRAM names bench_<name> programs (default: every one both trees have).
set -euo pipefail
before=$1 after=$2 reps=${3:-5}
shift $(( $# >= 3 ? 3 : $# ))
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
  for p in "$after"/bench/bench_*; do
    name=$(basename "$p")
    [ -x "$before/bench/$name" ] && programs+=("${name#bench_}")
  done
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for name in "${programs[@]}"; do
  for ((i = 0; i < reps; i++)); do
    for side in before after; do
      dir=$before; [ "$side" = after ] && dir=$after
      "$dir/bench/bench_$name" --benchmark_format=json --benchmark_out="$out/$name.$side.$i.json" \
        --benchmark_out_format=json >/dev/null 2>&1
    done
  done
done
/usr/bin/python3 - "$out" "$reps" "${programs[@]}" <<'PY'
import json, statistics, sys
out, reps, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
print(f"{'benchmark':58} {'before':>12} {'after':>12} {'after/before':>12}")
for name in names:
    times = {"before": {}, "after": {}}
    unit = {}
    for side in times:
        for i in range(reps):
            with open(f"{out}/{name}.{side}.{i}.json") as f:
                for b in json.load(f)["benchmarks"]:
                    if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
                        continue
                    times[side].setdefault(b["name"], []).append(b["real_time"])
                    unit[b["name"]] = b["time_unit"]
    for bench in times["after"]:
        if bench not in times["before"]:
            continue
        a = statistics.median(times["before"][bench])
        b = statistics.median(times["after"][bench])
        ratio = f"{b / a:12.3f}" if a > 0 else f"{'-':>12}"
        print(f"{name + ': ' + bench:58} {a:10.3f}{unit[bench]:>2} {b:10.3f}{unit[bench]:>2} {ratio}")
PY
