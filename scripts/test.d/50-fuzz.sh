#!/usr/bin/env bash
# Fuzzes every target of fuzz/targets.txt for a fixed number of inputs: builds the
# libFuzzer targets with clang under ASan+UBSan into build/fuzz, makes the seed inputs with
# write_fuzz_seeds, runs each target from a fresh corpus with a fixed random seed, then
# replays the grown corpus through the plain replay programs. Any crash, leak, sanitizer
# report, time-out or out-of-memory stop fails the step. scripts/fuzz-long.sh runs the same
# targets for a given time each.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/fuzz-common.sh
# Runs per target: the runs column of fuzz/targets.txt, times PICTORA_FUZZ_SCALE.
scale=${PICTORA_FUZZ_SCALE:-1}

build_fuzzers
make_seeds
rm -rf "$build/corpus"

for t in "${targets[@]}"; do
  corpus=$build/corpus/$t
  mkdir -p "$corpus"
  n=$((runs_of[$t] * scale))
  echo "fuzz_$t: $n runs"
  if ! fuzz_guard 1800 "$build/fuzz/fuzz_$t" -runs="$n" -seed=1 "${fuzz_flags[@]}" \
       -artifact_prefix="$build/crash-$t-" "$corpus" "$(seeds_for "$t")" >"$build/fuzz_$t.log" 2>&1; then
    tail -n 40 "$build/fuzz_$t.log"
    echo "fuzz_$t failed; the input is in $build/crash-$t-*" >&2
    exit 1
  fi
  "$build/fuzz/replay_$t" "$corpus" "$(seeds_for "$t")"
done
