#!/usr/bin/env bash
# Fuzzes every target (or those named) for a given time each, several at once, and prints
# for each the executions, the coverage libFuzzer reached and the crashes found. The
# corpus of each target is kept in build/fuzz/long/corpus/<target> and grows from run to
# run; crashing inputs are saved as build/fuzz/long/crash-<target>-* (crash-<target>-oom-*
# for an input that ran out of the memory fuzz-common.sh allows). Exits non-zero when any
# target found a crash, a leak, a sanitizer report, a time-out or an out-of-memory stop.
#
#   scripts/fuzz-long.sh SECONDS [JOBS [TARGET...]]
#
# JOBS targets run side by side (default: half the cores, so the machine keeps some for
# other work); each is one libFuzzer process under ASan+UBSan.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/fuzz-common.sh
seconds=${1:?usage: scripts/fuzz-long.sh SECONDS [JOBS [TARGET...]]}
jobs=${2:-$(( $(nproc) / 2 ))}
shift $(( $# < 2 ? $# : 2 ))
[ $# -gt 0 ] && targets=("$@")

build_fuzzers || exit 1
make_seeds
long=$build/long
mkdir -p "$long"

run_one() {
  local t=$1 corpus=$long/corpus/$1
  mkdir -p "$corpus"
  fuzz_guard $((seconds + 600)) "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
    "${fuzz_flags[@]}" -artifact_prefix="$long/crash-$t-" "$corpus" "$(seeds_for "$t")" \
    >"$long/fuzz_$t.log" 2>&1
  echo $? >"$long/fuzz_$t.status"
}

echo "fuzzing ${#targets[@]} targets for ${seconds} s each, $jobs at a time"
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait

failed=0
printf '%-10s %14s %8s %8s %8s  %s\n' target executions exec/s cov corpus crashes
for t in "${targets[@]}"; do
  log=$long/fuzz_$t.log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  corpus=$(find "$long/corpus/$t" -type f | wc -l)
  crashes=$(find "$long" -maxdepth 1 -name "crash-$t-*" | wc -l)
  status=$(cat "$long/fuzz_$t.status" 2>/dev/null || echo 1)
  printf '%-10s %14s %8s %8s %8s  %s\n' "$t" "${execs:-?}" "${rate:-?}" "${cov:-?}" "$corpus" "$crashes"
  if [ "$status" != 0 ] || [ "$crashes" != 0 ]; then
    failed=1
    echo "  fuzz_$t failed (status $status); its log: $log" >&2
  fi
done
exit $failed
