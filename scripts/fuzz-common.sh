# Sourced by the fuzzing scripts: the targets, the build of the libFuzzer binaries with
# clang under ASan+UBSan into build/fuzz, and the seed inputs write_fuzz_seeds makes.
# Absolute: the dispatch target works in a folder of its own (chdir), and libFuzzer then
# writes the corpus and artifacts relative to that.
build=$PWD/build/fuzz
# The targets, the folder of seed inputs each starts from and its runs in the test
# command's step, from fuzz/targets.txt (which says what each column means).
targets=()
declare -A seeds_of=() runs_of=()
while read -r name _ seeds runs; do
  case $name in '' | '#'*) continue ;; esac
  targets+=("$name")
  seeds_of[$name]=$seeds
  runs_of[$name]=$runs
done <fuzz/targets.txt
# What every libFuzzer run is held to. Out of memory is a failure like a crash (libFuzzer
# stops with exit code 71): no single block over 256 MB, which no input of at most 64 KB
# under the fuzzers' pixel cap needs (a 61-byte PNG that made libpng take 2 GB stopped
# here), and no more than 1.5 GB resident in all (ASan's quarantine included). A time-out
# of 20 s an input; `fuzz_guard` ends a run that stops answering even so (a handler that
# hangs while reporting), as a failure.
fuzz_flags=(-max_len=65536 -malloc_limit_mb=256 -rss_limit_mb=1536 -timeout=20)
fuzz_guard() { timeout -s KILL "$1" "${@:2}"; }
# Coverage for libFuzzer; the readers skip checksums in this build (see png_reader.cc).
flags="-fsanitize=fuzzer-no-link -DFUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION"

build_fuzzers() {
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DPICTORA_WERROR=ON -DPICTORA_FUZZ=ON -DPICTORA_BENCH=OFF \
    -DPICTORA_PYTHON=OFF -DPICTORA_SANITIZE=address,undefined \
    "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" >/dev/null
  cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-8}" --target write_fuzz_seeds "${targets[@]/#/fuzz_}" "${targets[@]/#/replay_}"
}

# Writes the seeds into $build/seeds/<format>; echoes nothing.
make_seeds() {
  seeds=$build/seeds
  rm -rf "$seeds"
  "$build/fuzz/write_fuzz_seeds" "$seeds"
  for t in "${targets[@]}"; do mkdir -p "$seeds/${seeds_of[$t]}"; done
}

seeds_for() { echo "$build/seeds/${seeds_of[$1]}"; }
