#!/usr/bin/env bash
# The image and PNG watermarks of a 400x200 mark on a generated 4000x3000 JPEG, each as a
# whole single-threaded process on the same files in the same run, beside vips and
# ImageMagick at the same quality (75) and full-resolution colour:
#   AddImgMark at 70 %, white keyed out          vips composite2 ... over
#   AddImgMark at 70 % through a fade mask       composite -dissolve 70
#   AddImgMarkByPng at 70 %
# The peers draw the mark as a PNG whose alpha already holds the key colour (and for the
# masked row the mask), with the 70 % folded in for vips, which has no opacity of its own.
# Every command runs once per round, all on one core, rounds one after another; the best
# round of each counts. Peak memory is the largest resident size (/usr/bin/time).
# Usage: bench/watermark_vs_peers.sh [ROUNDS]   (build first: cmake --build build)
set -euo pipefail
rounds=${1:-7}
source "$(dirname "$0")/whole_process.sh"
"$py" bench/make_photo.py 4000 3000 "$work/source.jpg"

"$py" - "$work" <<'PY'
# The marks: a blue bar with a ring on white (BMP, white to be keyed out), a fade from left
# to right (BMP mask), and the same mark as PNGs with alpha for the PNG watermark and peers.
import sys
import numpy as np
from PIL import Image
work = sys.argv[1]
h, w = 200, 400
y, x = np.mgrid[0:h, 0:w]
bar = (np.abs(y - h / 2) < 70) & (np.abs(x - w / 2) < 180)
ring = np.abs(np.hypot(x - 90, y - h / 2) - 45) < 12
rgb = np.full((h, w, 3), 255, np.uint8)
rgb[bar] = np.stack([20 + 0 * x, 70 + 90 * x // w, 200 + 20 * x // w], -1)[bar]
rgb[ring & bar] = 250
Image.fromarray(rgb).save(f"{work}/mark.bmp")
fade = (255 * x // (w - 1)).astype(np.uint8)
Image.fromarray(np.dstack([fade] * 3)).save(f"{work}/mask.bmp")
alpha = np.where(bar, 255, 0).astype(np.uint8)
for name, a in (("mark", alpha), ("mark70", alpha * 0.7), ("masked70", alpha * fade / 255 * 0.7)):
    Image.fromarray(np.dstack([rgb, np.round(a).astype(np.uint8)]), "RGBA").save(f"{work}/{name}.png")
PY

export VIPS_CONCURRENCY=1 MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1 PYTHONPATH=build/python
"$py" - "$rounds" "$work" "$py" <<'PY'
import os, sys
sys.path.insert(0, "bench")
from whole_process import best, keep
rounds, work, py = int(sys.argv[1]), sys.argv[2], sys.argv[3]
src = os.path.join(work, "source.jpg")

def f(name):
    return os.path.join(work, name)

def ours(call):
    script = ("import pictora, sys\n"
              "r = pictora.CreateObject('Pictora.Resize')\n"
              f"r.LoadSoucePic({src!r})\n"
              f"r.LoadImgMarkPic({f('mark.bmp')!r})\n"
              f"sys.exit(0 if {call} == 1 else r.ErrorInfo())\n")
    return [py, "-c", script]

def vips(png, out):
    return ["vips", "composite2", src, f(png), f(out) + "[Q=75,subsample-mode=off]", "over",
            "--x", "1800", "--y", "1400"]

def magick(png, out):
    return ["composite", "-limit", "thread", "1", "-dissolve", "70", "-geometry", "+1800+1400",
            f(png), src, "-quality", "75", "-sampling-factor", "1x1", f(out)]

jobs = [
    ("AddImgMark", ours(f"r.AddImgMark({f('img.jpg')!r}, 1800, 1400, 0xFFFFFF, 70)"),
     vips("mark70.png", "vips_img.jpg"), magick("mark.png", "im_img.jpg")),
    ("AddImgMark, mask", ours(f"r.AddImgMark({f('mask.jpg')!r}, 1800, 1400, 0xFFFFFF, 70, {f('mask.bmp')!r})"),
     vips("masked70.png", "vips_mask.jpg"), None),
    ("AddImgMarkByPng", ours(f"r.AddImgMarkByPng({f('png.jpg')!r}, {f('mark.png')!r}, 1800, 1400, 70)"),
     vips("mark70.png", "vips_png.jpg"), magick("mark.png", "im_png.jpg")),
]

for _ in range(rounds):
    keep("empty", [py, "-c", "import pictora"])
    for name, cmd, vips_cmd, magick_cmd in jobs:
        keep(name, cmd)
        keep(name + " vips", vips_cmd)
        if magick_cmd:
            keep(name + " magick", magick_cmd)

empty_ms, empty_kb = best["empty"]
print(f"Source: 4000x3000 JPEG ({os.path.getsize(src) // 1024} kB), mark 400x200, "
      f"best of {rounds} rounds, one core")
print(f"Empty interpreter with the package imported: {empty_ms:.1f} ms, {empty_kb / 1024:.1f} MB")
print(f"{'job':<18} {'ms':>7} {'MB':>6} {'vips ms':>8} {'MB':>6} {'ratio':>6} "
      f"{'magick ms':>10} {'MB':>6} {'ratio':>6}")
for name, *_ in jobs:
    ms, kb = best[name]
    vms, vkb = best[name + " vips"]
    line = f"{name:<18} {ms:7.1f} {kb / 1024:6.1f} {vms:8.1f} {vkb / 1024:6.1f} {ms / vms:5.2f}x"
    if name + " magick" in best:
        mms, mkb = best[name + " magick"]
        line += f" {mms:10.1f} {mkb / 1024:6.1f} {ms / mms:5.2f}x"
    print(line)
print("Target: at most 0.80x vips for each.")
PY
