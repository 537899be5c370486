#!/usr/bin/env bash
# FastBlur's box blur of a 4000x3000 picture at radii 1, 10 and 100 beside Pillow's
# ImageFilter.BoxBlur and ImageMagick's `-statistic Mean` with the same (2r+1)x(2r+1)
# window, all single-threaded, on the same pseudo-random pixels. Prints the times and
# ours / peer (below 1: ours is faster), and our radius-100 time over our radius-1 time.
#
# Ours is the Google Benchmark median of the kernel on pixels in memory. Pillow's is the
# best of five `filter` calls in one process on an image already in memory. ImageMagick's
# mean costs time in proportion to the window, so it is timed on a strip of the picture's
# full width (rows as printed, read from its memory-mapped .mpc cache) and scaled to the
# whole height; the time of reading the strip alone is taken off.
set -euo pipefail
source "$(dirname "$0")/kernel_bench.sh" bench_raster_blur
convert=/usr/bin/convert-im6.q16

random_ppm 4000 3000 "$work/source.ppm"

"$bench" --ppm="$work/source.ppm" --benchmark_filter='BM_FastBlur/' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$work/ours.json" 2>/dev/null

pillow=$(/usr/bin/python3 - "$work/source.ppm" <<'PY'
import sys, time
from PIL import Image, ImageFilter
image = Image.open(sys.argv[1]); image.load()
times = []
for radius in (1, 10, 100):
    best = float("inf")
    for _ in range(5):
        t0 = time.perf_counter(); image.filter(ImageFilter.BoxBlur(radius)); best = min(best, time.perf_counter() - t0)
    times.append(f"{best * 1000:.1f}")
print(" ".join(times))
PY
)

source bench/timing.sh

printf '%-8s %11s %11s %16s %11s %11s\n' radius "ours (ms)" "Pillow (ms)" "ImageMagick (ms)" "ours/Pillow" "ours/IM"
read -r -a pillow_ms <<<"$pillow"
i=0
for case in "1 300" "10 30" "100 3"; do
  set -- $case
  radius=$1; rows=$2; side=$((2 * radius + 1))
  $convert "$work/source.ppm" -crop "4000x${rows}+0+0" +repage "$work/strip.mpc"
  read_ms=$(best_ms 3 $convert -limit thread 1 "$work/strip.mpc" null:)
  mean_ms=$(best_ms 3 $convert -limit thread 1 "$work/strip.mpc" -statistic Mean "${side}x${side}" null:)
  /usr/bin/python3 - "$work/ours.json" "$radius" "${pillow_ms[$i]}" "$mean_ms" "$read_ms" "$rows" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
radius = sys.argv[2]
ours = [b["real_time"] for b in data["benchmarks"] if b["name"] == f"BM_FastBlur/{radius}/real_time_median"][0]
pillow, mean_ms, read_ms, rows = float(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]), int(sys.argv[6])
magick = max(mean_ms - read_ms, 0.0) * 3000 / rows
print(f"{radius:8s} {ours:11.1f} {pillow:11.1f} {magick:16.0f} {ours / pillow:11.3f} {ours / magick:11.5f}"
      f"   (ImageMagick from {rows} rows)")
PY
  i=$((i + 1))
done
/usr/bin/python3 - "$work/ours.json" <<'PY'
import json, sys
data = {b["name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]}
r1, r100 = data["BM_FastBlur/1/real_time_median"], data["BM_FastBlur/100/real_time_median"]
print(f"ours, radius 100 / radius 1: {r100 / r1:.2f}")
PY
