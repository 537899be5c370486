#!/usr/bin/env bash
# The tail of whole jobs on a generated 4000x3000 JPEG, each as a whole single-threaded
# process on one core: 200 px thumbnail, re-encode at the source's size and a quarter
# turn, interleaved over the runs. Prints the median and the 95th percentile of each and
# their ratio. Target: p95 at most 1.25x the median in the configuration built.
# Usage: bench/tail_latency.sh [RUNS]   (build first: cmake --build build)
set -euo pipefail
runs=${1:-100}
source "$(dirname "$0")/whole_process.sh"

"$py" bench/make_photo.py 4000 3000 "$work/source.jpg"

export PYTHONPATH=build/python
"$py" - "$runs" "$work" "$py" <<'PY'
import os, statistics, sys
sys.path.insert(0, "bench")
from whole_process import run
runs, work, py = int(sys.argv[1]), sys.argv[2], sys.argv[3]
src = os.path.join(work, "source.jpg")

def ours(call):
    return [py, "-c", "import pictora, sys\n"
            "r = pictora.CreateObject('Pictora.Resize')\n"
            f"r.LoadSoucePic({src!r})\n"
            f"sys.exit(0 if {call} else 1)\n"]

out = lambda name: os.path.join(work, name)
jobs = {
    "thumbnail 200": ours(f"r.OutputSpic({out('t.jpg')!r}, 200, 0, 1) == 1"),
    "re-encode": ours(f"r.OutputSpic({out('s.jpg')!r}, 4000, 3000, 0) == 1"),
    "RotateImg 90": ours(f"r.RotateImg({out('r.jpg')!r}, 90, 0xFFFFFF, True) == 1"),
}
times = {k: [] for k in jobs}
for _ in range(runs):
    for key, cmd in jobs.items():
        times[key].append(run(cmd)[0])
print(f"{runs} runs each, one core; load {os.getloadavg()[0]:.1f}")
for key, ms in times.items():
    median = statistics.median(ms)
    p95 = statistics.quantiles(ms, n=20)[-1]
    print(f"  {key:<14} median {median:7.1f} ms  p95 {p95:7.1f} ms  {p95 / median:.2f}x "
          "(target at most 1.25x)")
PY
