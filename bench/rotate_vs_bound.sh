#!/usr/bin/env bash
# RotateImg of a generated 4000x3000 JPEG as a whole single-threaded process, against its
# bound and against vips, all in the same run on one core:
#   bound = interpreter start + decoding the source + encoding the canvas, measured as
#     OutputSpic(JPEG source at its size) - OutputSpic(BMP of the same pixels at its size)
#     + OutputSpic(BMP of the canvas's size at its size): what a turn costs if the turning
#     itself were free.
#   RotateImg 90 (auto size)     beside  vips rot in.jpg out.jpg[Q=75] d90
#   RotateImg 30 (auto size)     beside  vips rotate ... 30 --background 255,255,255
# Targets: the quarter turn at most 1.15x its bound and at most 0.8x vips; the 30 degree
# turn at most 1.4x its bound. Best of the rounds counts.
# Usage: bench/rotate_vs_bound.sh [ROUNDS]   (build first: cmake --build build)
set -euo pipefail
rounds=${1:-7}
source "$(dirname "$0")/whole_process.sh"

"$py" bench/make_photo.py 4000 3000 "$work/source.jpg"

export VIPS_CONCURRENCY=1 OMP_NUM_THREADS=1 PYTHONPATH=build/python
"$py" - "$rounds" "$work" "$py" <<'PY'
import math, os, sys
sys.path.insert(0, "bench")
from PIL import Image
from whole_process import best, keep
rounds, work, py = int(sys.argv[1]), sys.argv[2], sys.argv[3]
src = os.path.join(work, "source.jpg")
out = lambda name: os.path.join(work, name)

def canvas(angle):
    t = math.radians(angle)
    return (round(4000 * abs(math.cos(t)) + 3000 * abs(math.sin(t))),
            round(4000 * abs(math.sin(t)) + 3000 * abs(math.cos(t))))

picture = Image.open(src).convert("RGB")
picture.save(out("source.bmp"))
bmps = {}
for angle in (90, 30):
    size = canvas(angle)
    bmps[angle] = out(f"canvas{angle}.bmp")
    picture.resize(size).save(bmps[angle])

def ours(path, call):
    return [py, "-c", "import pictora, sys\n"
            "r = pictora.CreateObject('Pictora.Resize')\n"
            f"r.LoadSoucePic({path!r})\n"
            f"sys.exit(0 if {call} else 1)\n"]

def spic(path, size):
    return ours(path, f"r.OutputSpic({out('spic.jpg')!r}, {size[0]}, {size[1]}, 0) == 1")

jobs = {
    "jpeg spic": spic(src, (4000, 3000)),
    "bmp spic": spic(out("source.bmp"), (4000, 3000)),
    "bmp canvas 90": spic(bmps[90], canvas(90)),
    "bmp canvas 30": spic(bmps[30], canvas(30)),
    "RotateImg 90": ours(src, f"r.RotateImg({out('r90.jpg')!r}, 90, 0xFFFFFF, True) == 1"),
    "RotateImg 30": ours(src, f"r.RotateImg({out('r30.jpg')!r}, 30, 0xFFFFFF, True) == 1"),
    "vips rot d90": ["vips", "rot", src, out("v90.jpg[Q=75]"), "d90"],
    "vips rotate 30": ["vips", "rotate", src, out("v30.jpg[Q=75]"), "30",
                       "--background", "255,255,255"],
}
for _ in range(rounds):
    for key, cmd in jobs.items():
        keep(key, cmd)
ms = {k: v[0] for k, v in best.items()}
decode = ms["jpeg spic"] - ms["bmp spic"]
print(f"Source 4000x3000 JPEG, best of {rounds} rounds, one core; load {os.getloadavg()[0]:.1f}")
for key in jobs:
    print(f"  {key:<16} {ms[key]:8.1f} ms")
for angle, target in ((90, 1.15), (30, 1.4)):
    bound = decode + ms[f"bmp canvas {angle}"]
    turn = ms[f"RotateImg {angle}"]
    print(f"RotateImg {angle}: {turn:.1f} ms, bound {bound:.1f} ms: {turn / bound:.2f}x "
          f"(target at most {target:.2f}x)")
print(f"RotateImg 90 / vips rot d90: {ms['RotateImg 90'] / ms['vips rot d90']:.2f}x "
      "(target at most 0.80x)")
PY
