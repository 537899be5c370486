#!/usr/bin/env bash
# Fuzzes every picture reader, the colour profile path, the EXIF parser and the text path for a fixed
# number of inputs: builds the libFuzzer targets with clang under ASan+UBSan into
# build/fuzz, makes the seed inputs with write_fuzz_seeds, runs each target from a fresh
# corpus with a fixed random seed, then replays the grown corpus through the plain replay
# programs. Any crash, leak, sanitizer
# report or time-out fails the step.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/fuzz
targets=(bmp ico jpeg gif png png_alpha webp heif profile exif text)
# Seeds of each target: those of its format (the alpha-keeping entry reads PNG files).
declare -A seeds_of=([png_alpha]=png)
# Runs per target, sized so the whole step takes about a minute. BMP inputs are the
# slowest: a few bytes of run-length codes can describe a whole picture of white. HEIF
# inputs start a video decoder each, and profiles build an lcms2 transform each.
declare -A runs=([bmp]=60000 [ico]=300000 [jpeg]=300000 [gif]=200000 [png]=500000 [png_alpha]=300000 [webp]=500000 [heif]=20000 [profile]=30000 [exif]=500000 [text]=20000)
scale=${PICTORA_FUZZ_SCALE:-1}
# Coverage for libFuzzer; the readers skip checksums in this build (see png_reader.cc).
flags="-fsanitize=fuzzer-no-link -DFUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION"

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DPICTORA_WERROR=ON -DPICTORA_FUZZ=ON -DPICTORA_BENCH=OFF \
  -DPICTORA_PYTHON=OFF -DPICTORA_SANITIZE=address,undefined \
  "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" >/dev/null
cmake --build "$build" -j 8 --target write_fuzz_seeds "${targets[@]/#/fuzz_}" "${targets[@]/#/replay_}"

seeds=$build/seeds
rm -rf "$seeds" "$build/corpus"
"$build/fuzz/write_fuzz_seeds" "$seeds"

for t in "${targets[@]}"; do
  corpus=$build/corpus/$t
  mkdir -p "$corpus" "$seeds/$t"  # the text target starts without seeds
  n=$((runs[$t] * scale))
  echo "fuzz_$t: $n runs"
  if ! "$build/fuzz/fuzz_$t" -runs="$n" -seed=1 -max_len=65536 -rss_limit_mb=2048 -timeout=20 \
       -artifact_prefix="$build/crash-$t-" "$corpus" "$seeds/${seeds_of[$t]:-$t}" >"$build/fuzz_$t.log" 2>&1; then
    tail -n 40 "$build/fuzz_$t.log"
    echo "fuzz_$t failed; the input is in $build/crash-$t-*" >&2
    exit 1
  fi
  "$build/fuzz/replay_$t" "$corpus" "$seeds/${seeds_of[$t]:-$t}"
done
