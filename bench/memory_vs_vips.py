#!/usr/bin/env python3
"""Peak memory and time of whole jobs beside vips, in one run, pinned to one core.

Each round runs every command once, one after another: a bare interpreter
(`python3 -c pass`), each job through the Python package, and the vips command that does
the same job (single-threaded). Peak memory is /usr/bin/time's %M; ours is shown above the
bare interpreter's and as a ratio to vips's whole peak (the target column). Times are
medians over the rounds. With --before PYTHONPATH the jobs also run on another build of the
package (main before a change, say), so that its medians show beside these.

    /usr/bin/python3 bench/memory_vs_vips.py [--rounds N] [--before PYTHONPATH]

Jobs: re-encode (OutputSpic at the source's size against `vips copy in.jpg out.jpg[Q=75]`)
and crop (CropImage of 2000x1500 at 1000,750 against `vips crop`), each with its target:
peak above the bare interpreter at most this share of vips's peak.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from whole_process import run  # noqa: E402

PY = "/usr/bin/python3"


def ours(src, call):
    script = ("import pictora, sys\n"
              "r = pictora.CreateObject('Pictora.Resize')\n"
              f"r.LoadSoucePic({src!r})\n"
              f"sys.exit(0 if {call} else 1)\n")
    return [PY, "-c", script]


def jobs(src, out):
    def o(name):
        return os.path.join(out, name)
    return [
        ("re-encode", ours(src, f"r.OutputSpic({o('spic.jpg')!r}, 4000, 3000, 0) == 1"),
         ["vips", "copy", src, o("vips_copy.jpg[Q=75]")], 0.5),
        ("crop", ours(src, f"r.CropImage({o('crop.jpg')!r}, 1000, 750, 2000, 1500) == 1"),
         ["vips", "crop", src, o("vips_crop.jpg[Q=75]"), "1000", "750", "2000", "1500"], 0.5),
    ]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--before", help="PYTHONPATH of another build to time beside this one")
    args = parser.parse_args()
    root = os.path.dirname(HERE)
    now_path = os.path.join(root, "build", "python")
    os.environ.update(VIPS_CONCURRENCY="1", OMP_NUM_THREADS="1")
    with tempfile.TemporaryDirectory() as work:
        src = os.path.join(work, "source.jpg")
        subprocess.run([PY, os.path.join(HERE, "make_photo.py"), "4000", "3000", src], check=True)
        table = jobs(src, work)
        samples = {}

        def keep(key, cmd, path=None):
            if path is not None:
                os.environ["PYTHONPATH"] = path
            samples.setdefault(key, []).append(run(cmd))

        for _ in range(args.rounds):
            keep("bare", [PY, "-c", "pass"])
            for name, cmd, peer, _ in table:
                keep(name, cmd, now_path)
                if args.before:
                    keep(name + " before", cmd, args.before)
                keep(name + " vips", peer)

    def median_ms(key):
        return statistics.median(ms for ms, _ in samples[key])

    def peak_kb(key):
        return max(kb for _, kb in samples[key])

    load = os.getloadavg()[0]
    bare = peak_kb("bare")
    print(f"4000x3000 q90 photo, {args.rounds} rounds, one core, load average {load:.1f}")
    print(f"bare interpreter: {bare / 1024:.1f} MB")
    print(f"{'job':<10} {'peak MB':>8} {'above bare':>10} {'vips MB':>8} {'ratio':>6} {'target':>6}"
          f"  {'ms':>7} {'vips ms':>8}" + (f" {'before ms':>9} {'now/before':>10}" if args.before else ""))
    for name, _, _, target in table:
        kb, vkb = peak_kb(name), peak_kb(name + " vips")
        ratio = (kb - bare) / vkb
        line = (f"{name:<10} {kb / 1024:8.1f} {(kb - bare) / 1024:10.1f} {vkb / 1024:8.1f} "
                f"{ratio:5.2f}x {target:5.2f}x  {median_ms(name):7.1f} {median_ms(name + ' vips'):8.1f}")
        if args.before:
            before = median_ms(name + " before")
            line += f" {before:9.1f} {median_ms(name) / before:9.3f}x"
        print(line)


if __name__ == "__main__":
    main()
