#!/usr/bin/env bash
# Full-size outputs of a generated 4000x3000 JPEG, each as a whole single-threaded process
# on the same file in the same run: Resize through the Python package beside vips.
#   OutputSpic(path, 4000, 3000, 0)   vips copy in.jpg out.jpg[Q=75]
#   OutputBinary(4000, 3000, 0)       vips copy in.jpg out.jpg[Q=75,subsample-mode=off]
#   CropImage of 2000x1500 at 1000,750  vips crop in.jpg out.jpg[Q=75] 1000 750 2000 1500
#   RotateImg 90, white, auto size    vips rot in.jpg out.jpg[Q=75] d90
#   RotateImg 30, white, auto size    vips rotate in.jpg out.jpg[Q=75] 30 --background 255,255,255
# Every command runs once per round, all on one core, rounds one after another; the best
# round of each counts (load that comes and goes then slows every tool alike). Peak memory
# is the largest resident size; Resize's is also shown above an empty interpreter that
# has imported the package.
# Usage: bench/full_size_vs_vips.sh [ROUNDS]   (build first: cmake --build build)
set -euo pipefail
rounds=${1:-7}
source "$(dirname "$0")/whole_process.sh"

"$py" bench/make_photo.py 4000 3000 "$work/source.jpg"

export VIPS_CONCURRENCY=1 OMP_NUM_THREADS=1 PYTHONPATH=build/python
"$py" - "$rounds" "$work" "$py" <<'PY'
import os, sys
sys.path.insert(0, "bench")
from whole_process import best, keep
rounds, work, py = int(sys.argv[1]), sys.argv[2], sys.argv[3]
src = os.path.join(work, "source.jpg")

def ours(call):
    script = ("import pictora, sys\n"
              "r = pictora.CreateObject('Pictora.Resize')\n"
              f"r.LoadSoucePic({src!r})\n"
              f"ok = {call}\n"
              "sys.exit(0 if ok else 1)\n")
    return [py, "-c", script]

def out(name):
    return os.path.join(work, name)

binary = (f"isinstance(b := r.OutputBinary(4000, 3000, 0), bytes) and "
          f"open({out('binary.jpg')!r}, 'wb').write(b) > 0")
jobs = [
    ("OutputSpic 4000x3000", ours(f"r.OutputSpic({out('spic.jpg')!r}, 4000, 3000, 0) == 1"),
     "vips copy [Q=75]", ["vips", "copy", src, out("vips_a.jpg[Q=75]")]),
    ("OutputBinary 4000x3000", ours(binary),
     "vips copy [subsample off]", ["vips", "copy", src, out("vips_b.jpg[Q=75,subsample-mode=off]")]),
    ("CropImage 2000x1500", ours(f"r.CropImage({out('crop.jpg')!r}, 1000, 750, 2000, 1500) == 1"),
     "vips crop", ["vips", "crop", src, out("vips_crop.jpg[Q=75]"), "1000", "750", "2000", "1500"]),
    ("RotateImg 90", ours(f"r.RotateImg({out('rot90.jpg')!r}, 90, 0xFFFFFF, True) == 1"),
     "vips rot d90", ["vips", "rot", src, out("vips_rot90.jpg[Q=75]"), "d90"]),
    ("RotateImg 30", ours(f"r.RotateImg({out('rot30.jpg')!r}, 30, 0xFFFFFF, True) == 1"),
     "vips rotate 30", ["vips", "rotate", src, out("vips_rot30.jpg[Q=75]"), "30",
                        "--background", "255,255,255"]),
]
empty = [py, "-c", "import pictora"]

for _ in range(rounds):
    keep("empty", empty)
    for name, cmd, peer, peer_cmd in jobs:
        keep(name, cmd)
        keep(peer, peer_cmd)

empty_ms, empty_kb = best["empty"]
print(f"Source: 4000x3000 JPEG ({os.path.getsize(src) // 1024} kB), best of {rounds} rounds, one core")
print(f"Empty interpreter with the package imported: {empty_ms:.1f} ms, {empty_kb / 1024:.1f} MB")
print(f"{'job':<24} {'ms':>7} {'vips':<26} {'ms':>7} {'ratio':>6}  "
      f"{'peak MB':>8} {'above empty':>11} {'vips MB':>8}")
for name, _, peer, _ in jobs:
    ms, kb = best[name]
    vms, vkb = best[peer]
    print(f"{name:<24} {ms:7.1f} {peer:<26} {vms:7.1f} {ms / vms:5.2f}x  "
          f"{kb / 1024:8.1f} {(kb - empty_kb) / 1024:11.1f} {vkb / 1024:8.1f}")
print("Target: at most 1.00x vips for each.")
PY
