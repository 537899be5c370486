# Sourced by the comparisons that time one Google Benchmark program against peer tools:
#   source "$(dirname "$0")/kernel_bench.sh" PROGRAM
# goes to the repository's root, installs the build's and the peers' packages if missing,
# builds $build/bench/PROGRAM (BUILD, default build) unless it is there ($bench), and makes
# a work folder removed at exit ($work).
cd "$(dirname "${BASH_SOURCE[0]}")/.."
./scripts/setup.sh
./scripts/setup.sh scripts/packages.bench
build=${BUILD:-build}
bench=$build/bench/$1
[ -x "$bench" ] || { cmake -S . -B "$build" -G Ninja >/dev/null; cmake --build "$build" --target "$1"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# random_ppm WIDTH HEIGHT PATH: the same seeded pseudo-random pixels on every run, as a
# binary PPM, so that ours and the peers read the same picture.
random_ppm() {
  /usr/bin/python3 - "$@" <<'PY'
import sys, numpy as np
width, height, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
pixels = np.random.default_rng(1).integers(0, 256, size=(height, width, 3), dtype=np.uint8)
with open(path, "wb") as f:
    f.write(f"P6 {width} {height} 255\n".encode())
    f.write(pixels.tobytes())
PY
}
