#!/usr/bin/env bash
# Fuzzes every picture reader, the colour profile path, the EXIF parser, the text path,
# late-bound calls through the type library, the encoder and the PHP extension's handling
# of a page's bytes for a fixed number of inputs:
# builds the libFuzzer targets with clang under ASan+UBSan into build/fuzz, makes the seed
# inputs with write_fuzz_seeds, runs each target from a fresh corpus with a fixed random
# seed, then replays the grown corpus through the plain replay programs. Any crash, leak,
# sanitizer report, time-out or out-of-memory stop fails the step. scripts/fuzz-long.sh runs the same targets
# for a given time each.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/fuzz-common.sh
# Runs per target, sized so the whole step takes about a minute. BMP inputs are the
# slowest: a few bytes of run-length codes can describe a whole picture of white. HEIF
# inputs start a video decoder each, metafile inputs play their records twice, and
# profiles build an lcms2 transform each; a dispatch input makes up to 24 calls, an
# encoder input a whole stream.
declare -A runs=([bmp]=60000 [ico]=300000 [jpeg]=300000 [jpeg_eighth]=200000 [gif]=200000 [png]=500000 [png_alpha]=300000 [webp]=500000 [heif]=20000 [avif]=20000 [metafile]=30000 [profile]=30000 [exif]=500000 [text]=20000 [dispatch]=20000 [encoder]=3000 [php_values]=100000 [pipeline]=100000)
scale=${PICTORA_FUZZ_SCALE:-1}

build_fuzzers
make_seeds
rm -rf "$build/corpus"

for t in "${targets[@]}"; do
  corpus=$build/corpus/$t
  mkdir -p "$corpus"
  n=$((runs[$t] * scale))
  echo "fuzz_$t: $n runs"
  if ! fuzz_guard 1800 "$build/fuzz/fuzz_$t" -runs="$n" -seed=1 "${fuzz_flags[@]}" \
       -artifact_prefix="$build/crash-$t-" "$corpus" "$(seeds_for "$t")" >"$build/fuzz_$t.log" 2>&1; then
    tail -n 40 "$build/fuzz_$t.log"
    echo "fuzz_$t failed; the input is in $build/crash-$t-*" >&2
    exit 1
  fi
  "$build/fuzz/replay_$t" "$corpus" "$(seeds_for "$t")"
done
