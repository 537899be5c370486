"""What the whole-process comparisons share: each command runs pinned to one core under
/usr/bin/time, and over the rounds the best time and the largest peak resident size of
each are kept (load that comes and goes then slows every tool alike)."""
import os
import subprocess
import sys
import time

PIN = ["taskset", "-c", str(os.cpu_count() - 1)]


def run(cmd):
    """Milliseconds and peak kB of one run; exits with the command's output if it fails."""
    start = time.perf_counter()
    done = subprocess.run(PIN + ["/usr/bin/time", "-f", "%M"] + cmd, capture_output=True, text=True)
    ms = (time.perf_counter() - start) * 1000
    if done.returncode != 0:
        sys.exit("failed: " + " ".join(cmd) + "\n" + done.stderr)
    return ms, int(done.stderr.strip().splitlines()[-1])


best = {}


def keep(key, cmd):
    """Runs cmd once and keeps its best time and largest peak under key."""
    ms, kb = run(cmd)
    old = best.get(key, (float("inf"), 0))
    best[key] = (min(old[0], ms), max(old[1], kb))


def output_spic(py, src, out, width=200):
    """The whole process that loads src and writes a thumbnail `width` pixels wide to out
    with Resize.OutputSpic through the Python package; it fails if the call does."""
    return [py, "-c", "import pictora, sys\n"
            "r = pictora.CreateObject('Pictora.Resize')\n"
            f"r.LoadSoucePic({src!r})\n"
            f"sys.exit(0 if r.OutputSpic({out!r}, {width}, 0, 1) == 1 else 1)\n"]
