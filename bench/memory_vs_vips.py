#!/usr/bin/env python3
"""Peak memory of whole jobs on a generated 4000x3000 q90 JPEG, ours against vips, side by
side in one run, one core, outputs at quality 75.

Ours is the peak resident size of the whole Python process (/usr/bin/time -f %M) less that
of a bare interpreter (`python3 -c pass`); vips's is the whole peak of its command (the
larger of the two for the text mark, which vips makes in two steps). Over the rounds the
largest peak of each command counts. Every row prints ours / vips against its target.

Rows are data (JOBS below): a job is a name, our call on a Resize object that has loaded
the source (and, for the image mark, the mark picture), the vips command lines, and the
target ratio.

Usage: bench/memory_vs_vips.py [ROUNDS]   (build first: cmake --build build)
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from whole_process import run  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PY = "/usr/bin/python3"
TEXT = "Pictora watermark test line, 40 chars ok"


def make_inputs(work):
    """The photo, a 400x200 mark as a BMP (white keyed out) and as PNGs with alpha (the
    70 % folded into the alpha for vips, which has no opacity of its own), and a 21-tap
    box mask for the blur."""
    subprocess.run([PY, os.path.join(ROOT, "bench", "make_photo.py"), "4000", "3000",
                    os.path.join(work, "source.jpg")], check=True)
    subprocess.run([PY, "-c", f"""
import numpy as np
from PIL import Image
h, w = 200, 400
y, x = np.mgrid[0:h, 0:w]
bar = (np.abs(y - h / 2) < 70) & (np.abs(x - w / 2) < 180)
rgb = np.full((h, w, 3), 255, np.uint8)
rgb[bar] = (20, 90, 210)
Image.fromarray(rgb).save("{work}/mark.bmp")
alpha = np.where(bar, 255, 0).astype(np.uint8)
Image.fromarray(np.dstack([rgb, alpha]), "RGBA").save("{work}/mark.png")
Image.fromarray(np.dstack([rgb, np.round(alpha * 0.7).astype(np.uint8)]), "RGBA").save(
    "{work}/mark70.png")
"""], check=True)
    with open(os.path.join(work, "box21.mat"), "w") as f:
        f.write("21 1 21 0\n" + " ".join(["1"] * 21) + "\n")


def jobs(work):
    f = lambda name: os.path.join(work, name)  # noqa: E731
    src = f("source.jpg")
    composite = ["vips", "composite2", src, f("mark70.png"),
                 f("v_mark.jpg") + "[Q=75,subsample-mode=off]", "over", "--x", "1800",
                 "--y", "1400"]
    return [
        # Copies of the picture: decoded into the encoder a band of rows at a time.
        ("re-encode", f"r.OutputSpic({f('spic.jpg')!r}, 4000, 3000, 0)",
         [["vips", "copy", src, f("v_copy.jpg") + "[Q=75]"]], 0.5),
        ("crop", f"r.CropImage({f('crop.jpg')!r}, 1000, 750, 2000, 1500)",
         [["vips", "crop", src, f("v_crop.jpg") + "[Q=75]", "1000", "750", "2000", "1500"]],
         0.5),
        ("OutputBinary", "int(len(r.OutputBinary(4000, 3000, 0)) > 0)",
         [["vips", "copy", src, f("v_bin.jpg") + "[Q=75,subsample-mode=off]"]], 1.0),
        ("quarter turn", f"r.RotateImg({f('r90.jpg')!r}, 90, 0xFFFFFF, True)",
         [["vips", "rot", src, f("v90.jpg") + "[Q=75]", "d90"]], 1.0),
        ("30 degree turn", f"r.RotateImg({f('r30.jpg')!r}, 30, 0xFFFFFF, True)",
         [["vips", "rotate", src, f("v30.jpg") + "[Q=75]", "30", "--background",
           "255,255,255"]], 1.0),
        ("image mark", f"r.AddImgMark({f('img.jpg')!r}, 1800, 1400, 0xFFFFFF, 70)",
         [composite], 1.0),
        ("PNG mark", f"r.AddImgMarkByPng({f('png.jpg')!r}, {f('mark.png')!r}, 1800, 1400, 70)",
         [composite], 1.0),
        ("text mark", f"r.AddTxtMark({f('txt.jpg')!r}, {TEXT!r}, 0xF4F4F4, 200, 100, 100, 0, "
         "60, 45, 4, 2)",
         [["vips", "text", f("text.v"), TEXT, "--font", "DejaVu Sans 48", "--dpi", "72"],
          ["vips", "composite2", src, f("text.v"), f("v_txt.jpg") + "[Q=75]", "over", "--x",
           "100", "--y", "200"]], 1.0),
        ("Test2 (blur 10)", f"r.Test2({src!r}, {f('blur.bmp')!r}, 0, 0, 10)",
         [["vips", "convasep", src, f("v_blur.v"), f("box21.mat")]], 1.0),
    ]


def ours(work, call):
    return [PY, "-c", "import pictora, sys\n"
            "r = pictora.CreateObject('Pictora.Resize')\n"
            f"r.LoadSoucePic({os.path.join(work, 'source.jpg')!r})\n"
            f"r.LoadImgMarkPic({os.path.join(work, 'mark.bmp')!r})\n"
            "r.TxtMarkFont = 'DejaVu Sans'\n"
            "r.TxtMarkHeight = 12\n"
            f"result = {call}\n"
            # Test2 returns 0 and reports failures by raising.
            "sys.exit(0 if result in (0, 1) and r.ErrorInfo() == '' else r.ErrorInfo())\n"]


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    os.chdir(ROOT)
    subprocess.run(["./scripts/setup.sh", "scripts/packages.bench"], check=True,
                   stdout=subprocess.DEVNULL)
    if not os.path.isdir("build/python/pictora"):
        sys.exit("build the Python package first (cmake --build build)")
    os.environ.update(VIPS_CONCURRENCY="1", OMP_NUM_THREADS="1", PYTHONPATH="build/python")
    with tempfile.TemporaryDirectory() as work:
        make_inputs(work)
        table = jobs(work)
        peak = {}
        keep = lambda key, cmd: peak.__setitem__(key, max(peak.get(key, 0), run(cmd)[1]))  # noqa: E731
        for _ in range(rounds):
            keep("bare", [PY, "-c", "pass"])
            for name, call, vips_cmds, _ in table:
                keep(name, ours(work, call))
                for i, cmd in enumerate(vips_cmds):
                    keep((name, i), cmd)
    print(f"Peak memory, 4000x3000 q90 JPEG, outputs q75, largest of {rounds} rounds, one core; "
          f"load {os.getloadavg()[0]:.1f}")
    print(f"bare interpreter: {peak['bare'] / 1024:.1f} MB")
    print(f"{'job':<18} {'ours above bare':>15} {'vips':>8} {'ratio':>7} {'target':>7}")
    for name, _, vips_cmds, target in table:
        mine = (peak[name] - peak["bare"]) / 1024
        theirs = max(peak[(name, i)] for i in range(len(vips_cmds))) / 1024
        verdict = "met" if mine <= target * theirs else "NOT met"
        print(f"{name:<18} {mine:12.1f} MB {theirs:5.1f} MB {mine / theirs:6.2f}x "
              f"{target:6.2f}x  {verdict}")


if __name__ == "__main__":
    main()
