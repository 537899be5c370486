#!/usr/bin/env bash
# What `import pictora` costs a script: `python3 -c "import pictora"` beside
# `python3 -c pass`, and beside the first use of the package (which loads the native
# library), alternating in one run on one core. Target: the import at most 3 ms over the
# bare interpreter.
# Usage: bench/import_vs_bare.sh [ROUNDS]   (build first: cmake --build build; set
# PICTORA_PYTHONPATH to time another build's package)
set -euo pipefail
rounds=${1:-40}
source "$(dirname "$0")/whole_process.sh"
export PYTHONPATH=${PICTORA_PYTHONPATH:-build/python}
"$py" - "$rounds" "$py" <<'PY'
import os, statistics, sys, subprocess, time
sys.path.insert(0, "bench")
from whole_process import PIN
rounds, py = int(sys.argv[1]), sys.argv[2]
jobs = {"python3 -c pass": "pass", "import pictora": "import pictora",
        "first use": "import pictora; pictora.get_limits()"}
times = {k: [] for k in jobs}
for _ in range(rounds):
    for key, code in jobs.items():
        start = time.perf_counter()
        subprocess.run(PIN + [py, "-c", code], check=True)
        times[key].append((time.perf_counter() - start) * 1000)
print(f"{rounds} rounds, one core; load {os.getloadavg()[0]:.1f}")
for key, ms in times.items():
    print(f"  {key:<18} median {statistics.median(ms):6.2f} ms  best {min(ms):6.2f} ms")
bare = times["python3 -c pass"]
for key in ("import pictora", "first use"):
    print(f"{key} over the bare interpreter: median "
          f"{statistics.median(times[key]) - statistics.median(bare):+.2f} ms, best "
          f"{min(times[key]) - min(bare):+.2f} ms" + ("  (target at most 3 ms)" if key == "import pictora" else ""))
PY
