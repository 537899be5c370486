#!/usr/bin/env bash
# A 200-pixel-wide JPEG thumbnail of a generated 12-megapixel (4000x3000, 4:2:0) AVIF:
# Resize.OutputSpic through the Python package beside avifdec with dav1d (libavif's own
# tool: the same decoder, one thread) and a bare interpreter's start, each as a whole
# process on the same file in the same run. The bound is avifdec writing the decoded
# picture as it is (.y4m, no R,G,B) plus the interpreter's start; avifdec writing a JPEG
# (its R,G,B conversion and encoder) is printed beside it. Every command runs once per
# round, on one core; the best round of each counts.
# Usage: bench/avif_thumbnail_vs_avifdec.sh [ROUNDS]   (build first: cmake --build build)
set -euo pipefail
rounds=${1:-7}
source "$(dirname "$0")/whole_process.sh"

"$py" bench/make_photo.py 4000 3000 "$work/source.png"
avifenc -j 4 -y 420 "$work/source.png" "$work/source.avif" >/dev/null

export PYTHONPATH=build/python
"$py" - "$rounds" "$work" "$py" <<'PY'
import os, sys
sys.path.insert(0, "bench")
from whole_process import best, keep, output_spic
rounds, work, py = int(sys.argv[1]), sys.argv[2], sys.argv[3]
src = os.path.join(work, "source.avif")
ours = output_spic(py, src, os.path.join(work, "spic.jpg"))
y4m = ["avifdec", "-c", "dav1d", "-j", "1", src, os.path.join(work, "out.y4m")]
jpg = ["avifdec", "-c", "dav1d", "-j", "1", src, os.path.join(work, "out.jpg")]
bare = [py, "-c", "pass"]
for _ in range(rounds):
    keep("ours", ours)
    keep("y4m", y4m)
    keep("jpg", jpg)
    keep("bare", bare)
ms, y, j, b = best["ours"][0], best["y4m"][0], best["jpg"][0], best["bare"][0]
print(f"Source: 4000x3000 AVIF 4:2:0 ({os.path.getsize(src) // 1024} kB), best of {rounds} rounds, "
      f"one core, load {os.getloadavg()[0]:.1f}")
print(f"{'command':<32} {'ms':>8}")
print(f"{'python3 -c pass':<32} {b:8.1f}")
print(f"{'avifdec -> .y4m':<32} {y:8.1f}")
print(f"{'avifdec -> .jpg':<32} {j:8.1f}")
print(f"{'Resize.OutputSpic 200 px':<32} {ms:8.1f}   {ms / (y + b):.2f}x avifdec (.y4m) + start, "
      f"{ms / (j + b):.2f}x avifdec (.jpg) + start")
print("Target: at most 1.05x avifdec + the interpreter's start.")
PY
