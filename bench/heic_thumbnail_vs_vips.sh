#!/usr/bin/env bash
# A 200-pixel-wide JPEG thumbnail of a generated 12-megapixel (4000x3000) HEIC without an
# embedded thumbnail, made by Resize.OutputSpic through the Python package and beside it by
# vipsthumbnail, each as a whole process with one decoder thread, on the same file in the
# same run. Prints the median wall time of several runs, the peak resident memory and both
# as ratios to vipsthumbnail. Both spend most of their time in the same HEVC decoder
# (libheif with libde265). Usage: bench/heic_thumbnail_vs_vips.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/setup.sh scripts/packages.bench
runs=${1:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
py=/usr/bin/python3  # Debian's, with numpy and PIL

"$py" - "$work/source.png" <<'PY'
import sys
import numpy as np
from PIL import Image
h, w = 3000, 4000
y, x = np.mgrid[0:h, 0:w].astype(np.float32)
u, v = x / w, y / h
wave = 40 * np.sin(u * 23 + v * 7) + 25 * np.cos(v * 31 - u * 5)
grain = np.random.default_rng(7).normal(0, 6, (h, w)).astype(np.float32)
rgb = np.stack([60 + 140 * u + wave + grain, 200 - 120 * v + 0.5 * wave + grain,
                90 + 80 * u * v - wave + grain], axis=-1)
Image.fromarray(np.clip(rgb, 0, 255).astype(np.uint8)).save(sys.argv[1])
PY
# heif-enc writes no thumbnail unless asked (-t).
heif-enc -q 80 "$work/source.png" -o "$work/source.heic" >/dev/null
src=$work/source.heic

export VIPS_CONCURRENCY=1 OMP_NUM_THREADS=1
[ -f build/python/pictora/__init__.py ] || compgen -G "build/python/pictora*.so" >/dev/null ||
  { echo "build the Python package first (cmake --build build)" >&2; exit 1; }
spic=(env PYTHONPATH=build/python "$py" -c "import pictora,sys; r=pictora.CreateObject('Pictora.Resize'); r.LoadSoucePic(sys.argv[1]); sys.exit(0 if r.OutputSpic(sys.argv[2], 200, 0, 1) == 1 else 1)" "$src" "$work/spic.jpg")
vips=(vipsthumbnail "$src" -s 200 -o "$work/vips.jpg[Q=75]")

# Median wall time in milliseconds and the largest peak RSS in kilobytes over $runs runs.
measure() {
  "$py" - "$runs" "$@" <<'PY'
import statistics, subprocess, sys, time
runs, cmd = int(sys.argv[1]), sys.argv[2:]
times, peaks = [], []
for _ in range(runs):
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, capture_output=True, text=True)
    times.append((time.perf_counter() - start) * 1000)
    if done.returncode != 0:
        sys.exit("failed: " + " ".join(cmd) + "\n" + done.stderr)
    peaks.append(int(done.stderr.strip().splitlines()[-1]))
print(f"{statistics.median(times):.1f} {max(peaks)}")
PY
}

echo "Source: 4000x3000 HEIC ($(du -k "$src" | cut -f1) kB, no embedded thumbnail), $runs runs each, one decoder thread"
read -r vips_ms vips_kb < <(measure "${vips[@]}")
read -r spic_ms spic_kb < <(measure "${spic[@]}")
printf "%-20s %10s %10s %12s %12s\n" tool "time ms" "peak MB" "time/vips" "memory/vips"
for row in "vipsthumbnail $vips_ms $vips_kb" "Resize.OutputSpic $spic_ms $spic_kb"; do
  "$py" -c "import sys; n,ms,kb,vms,vkb=sys.argv[1],*map(float,sys.argv[2:]); print(f'{n:<20} {ms:10.1f} {kb/1024:10.1f} {ms/vms:11.2f}x {kb/vkb:11.2f}x')" \
    $row "$vips_ms" "$vips_kb"
done
echo "Target: Resize at most 1.00x vipsthumbnail's time."
