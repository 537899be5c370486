#!/usr/bin/env bash
# A 200-pixel-wide JPEG thumbnail of a generated 12-megapixel (4000x3000) HEIC without an
# embedded thumbnail: Resize.OutputSpic through the Python package beside vipsthumbnail,
# each as a whole process with one decoder thread, on the same file in the same run. Both
# spend most of their time in the same HEVC decoder (libheif with libde265). Every command
# runs once per round, on one core; the best round of each counts.
# Usage: bench/heic_thumbnail_vs_vips.sh [ROUNDS]   (build first: cmake --build build)
set -euo pipefail
rounds=${1:-7}
source "$(dirname "$0")/whole_process.sh"

"$py" bench/make_photo.py 4000 3000 "$work/source.png"
# heif-enc writes no thumbnail unless asked (-t).
heif-enc -q 80 "$work/source.png" -o "$work/source.heic" >/dev/null

export VIPS_CONCURRENCY=1 OMP_NUM_THREADS=1 PYTHONPATH=build/python
"$py" - "$rounds" "$work" "$py" <<'PY'
import os, sys
sys.path.insert(0, "bench")
from whole_process import best, keep, output_spic
rounds, work, py = int(sys.argv[1]), sys.argv[2], sys.argv[3]
src = os.path.join(work, "source.heic")
ours = output_spic(py, src, os.path.join(work, "spic.jpg"))
vips = ["vipsthumbnail", src, "-s", "200", "-o", os.path.join(work, "vips.jpg[Q=75]")]
for _ in range(rounds):
    keep("ours", ours)
    keep("vips", vips)
(ms, kb), (vms, vkb) = best["ours"], best["vips"]
print(f"Source: 4000x3000 HEIC ({os.path.getsize(src) // 1024} kB, no embedded thumbnail), "
      f"best of {rounds} rounds, one core")
print(f"{'tool':<20} {'ms':>8} {'peak MB':>8}")
print(f"{'vipsthumbnail':<20} {vms:8.1f} {vkb / 1024:8.1f}")
print(f"{'Resize.OutputSpic':<20} {ms:8.1f} {kb / 1024:8.1f}   {ms / vms:.2f}x the time, "
      f"{kb / vkb:.2f}x the memory")
print("Target: at most 1.00x vipsthumbnail's time.")
PY
