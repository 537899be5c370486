#!/usr/bin/env bash
# Decodes the same 6000 x 4000 JPEG through the picture services (bench_platform_decode:
# LoadPictureFromBytes, then the first touch of the pixels) and with djpeg of
# libjpeg-turbo (PPM to /dev/null), single-threaded, and prints both times and the ratio.
# Target: the picture services within 10% of djpeg.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/setup.sh scripts/packages.bench
build=${BUILD:-build}
jpeg=${PICTORA_BENCH_JPEG:-/tmp/pictora_bench_6000x4000.jpg}
export PICTORA_BENCH_JPEG=$jpeg
cmake --build "$build" -j 8 --target bench_platform_decode >/dev/null
command -v djpeg >/dev/null || { echo "djpeg missing (package libjpeg-turbo-progs)" >&2; exit 1; }

ours=$("$build/bench/bench_platform_decode" --benchmark_filter='LoadPictureAndTouchPixels' \
  --benchmark_repetitions=7 --benchmark_format=json 2>/dev/null |
  /usr/bin/python3 -c 'import json,sys; r=[b["real_time"] for b in json.load(sys.stdin)["benchmarks"] if b.get("run_type")=="iteration"]; r.sort(); print(r[len(r)//2])')

djpeg_ms=$(/usr/bin/python3 - "$jpeg" <<'PY'
import subprocess, sys, time
times = []
for _ in range(7):
    start = time.perf_counter()
    subprocess.run(["djpeg", "-outfile", "/dev/null", sys.argv[1]], check=True)
    times.append((time.perf_counter() - start) * 1000)
times.sort()
print(times[len(times) // 2])
PY
)
/usr/bin/python3 - "$ours" "$djpeg_ms" "$jpeg" <<'PY'
import os, sys
ours, peer, path = float(sys.argv[1]), float(sys.argv[2]), sys.argv[3]
print(f"JPEG {path}: {os.path.getsize(path)} bytes, 6000 x 4000")
print(f"picture services (LoadPictureFromBytes + first touch): {ours:8.1f} ms (median of 7)")
print(f"djpeg -outfile /dev/null:                              {peer:8.1f} ms (median of 7)")
print(f"ratio: {ours / peer:.3f} (target <= 1.10)")
PY
