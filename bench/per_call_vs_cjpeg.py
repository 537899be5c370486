#!/usr/bin/env python3
"""What one output costs a server's object that has loaded an upload and makes several
outputs of it: the calls after the first on a loaded 4000 x 3000 q90 JPEG, timed inside
the process, beside whole cjpeg processes encoding a PPM of the same pixels. The object
keeps nothing from the first decode of its file and keeps the second, so the second call
is shown on its own and the later calls' median is the figure. Targets:
OutputSpic at the source's size at most 1.0x `cjpeg -quality 75 -sample 2x2`, OutputBinary
at the source's size at most 1.0x `cjpeg -sample 1x1` (quality 75, the object's default).

It also prints the peak resident size of a server-like job (load, then three outputs: the
source's size, an 800 px and a 200 px thumbnail) above a bare interpreter, which counts the
decoded pixels an object keeps between calls.

Everything runs pinned to one core, the rounds alternating the commands, so that load which
comes and goes falls on every command alike. Given several builds (--build-dir, each with
its python/ package), each runs in every round: the first is "before", the last "after".

    /usr/bin/python3 bench/per_call_vs_cjpeg.py [--rounds N] [--calls N] [--build-dir DIR]...
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PY = "/usr/bin/python3"
PIN = ["taskset", "-c", str(os.cpu_count() - 1)]

# The child: one object, one load, an untimed first call, the second call, then the later
# calls alternating.
PER_CALL = r"""
import json, sys, time, pictora
src, out, calls = sys.argv[1], sys.argv[2], int(sys.argv[3])
r = pictora.CreateObject("Pictora.Resize")
r.LoadSoucePic(src)
assert r.OutputSpic(out, 4000, 3000, 0) == 1
t = time.perf_counter(); assert r.OutputSpic(out, 4000, 3000, 0) == 1
times = {"second": [(time.perf_counter() - t) * 1000], "OutputSpic": [], "OutputBinary": []}
for _ in range(calls):
    t = time.perf_counter(); assert r.OutputSpic(out, 4000, 3000, 0) == 1
    times["OutputSpic"].append((time.perf_counter() - t) * 1000)
    t = time.perf_counter(); assert len(r.OutputBinary(4000, 3000, 0)) > 1000
    times["OutputBinary"].append((time.perf_counter() - t) * 1000)
print(json.dumps(times))
"""

SERVER_JOB = r"""
import sys, pictora
src, out = sys.argv[1], sys.argv[2]
r = pictora.CreateObject("Pictora.Resize")
r.LoadSoucePic(src)
assert r.OutputSpic(out, 4000, 3000, 0) == 1
assert r.OutputSpic(out, 800, 0, 1) == 1
assert len(r.OutputBinary(200, 0, 1)) > 100
"""

PEERS = {
    "OutputSpic": ["cjpeg", "-quality", "75", "-sample", "2x2"],
    "OutputBinary": ["cjpeg", "-quality", "75", "-sample", "1x1"],
}


def run(argv, env=None):
    """(stdout, peak kB) of argv pinned under /usr/bin/time; exits when it fails."""
    with tempfile.NamedTemporaryFile("r") as peak:
        done = subprocess.run(PIN + ["/usr/bin/time", "-f", "%M", "-o", peak.name] + argv,
                              env=env, capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(f"failed: {' '.join(argv)[:200]}\n{done.stderr[-800:]}")
        return done.stdout, int(peak.read().split()[-1])


def wall_ms(argv):
    import time
    start = time.perf_counter()
    run(argv)
    return (time.perf_counter() - start) * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--calls", type=int, default=5)
    parser.add_argument("--build-dir", action="append")
    args = parser.parse_args()
    builds = args.build_dir or [os.path.join(ROOT, "build")]

    with tempfile.TemporaryDirectory() as work:
        src, ppm = os.path.join(work, "source.jpg"), os.path.join(work, "source.ppm")
        out = os.path.join(work, "out.jpg")
        subprocess.run([PY, os.path.join(HERE, "make_photo.py"), "4000", "3000", src], check=True)
        with open(ppm, "wb") as f:  # the same pixels, decoded once by libjpeg
            subprocess.run(["djpeg", "-pnm", src], stdout=f, check=True)
        envs = [dict(os.environ, PYTHONPATH=os.path.join(b, "python")) for b in builds]

        per_call = [{"second": [], "OutputSpic": [], "OutputBinary": []} for _ in builds]
        peers = {k: [] for k in PEERS}
        server_kb = [[] for _ in builds]
        bare_kb = []
        for round_ in range(args.rounds):
            order = list(range(len(builds)))
            if round_ % 2:
                order.reverse()
            for i in order:
                stdout, _ = run([PY, "-c", PER_CALL, src, out, str(args.calls)], envs[i])
                for name, ms in json.loads(stdout).items():
                    per_call[i][name] += ms
                server_kb[i].append(run([PY, "-c", SERVER_JOB, src, out], envs[i])[1])
            for name, cmd in PEERS.items():
                peers[name].append(wall_ms(cmd + ["-outfile", out, ppm]))
            bare_kb.append(run([PY, "-c", "pass"])[1])

    load = os.getloadavg()[0]
    print(f"4000x3000 q90 JPEG, one core, {args.rounds} rounds x {args.calls} calls; "
          f"load {load:.1f} on {os.cpu_count()} cores")
    for name, cmd in PEERS.items():
        peer = statistics.median(peers[name])
        print(f"{' '.join(cmd)} (whole process, from a PPM): median {peer:7.1f} ms, "
              f"best {min(peers[name]):7.1f} ms")
        for build, times in zip(builds, per_call):
            ours = statistics.median(times[name])
            print(f"  {name} at the source's size, third and later calls [{build}]: median {ours:7.1f} ms, "
                  f"best {min(times[name]):7.1f} ms  {ours / peer:.2f}x (target at most 1.00x)")
    for build, times in zip(builds, per_call):
        print(f"  the second call (OutputSpic at the source's size) [{build}]: "
              f"median {statistics.median(times['second']):7.1f} ms")
    bare = statistics.median(bare_kb)
    for build, kb in zip(builds, server_kb):
        print(f"server job peak above a bare interpreter [{build}]: "
              f"{(statistics.median(kb) - bare) / 1024:6.1f} MB (whole {statistics.median(kb) / 1024:.1f} MB)")


if __name__ == "__main__":
    main()
