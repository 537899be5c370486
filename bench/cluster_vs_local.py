#!/usr/bin/env python3
"""The folder command on a Dask cluster of this machine against the same command run
locally, on a folder of generated 12-megapixel JPEGs (4000x3000, each one different).

For N in 1, 2 and 4: `--jobs N` locally, then a scheduler and N worker processes of one
thread each (bound to 127.0.0.1, no nannies, no dashboards) and `--scheduler`. Each is
timed over the rounds (best wall time kept); the outputs must be identical. Prints the
throughput of each, the cluster's against the local command's (target at least 0.9: the
scheduler's overhead under 10%), the 4 workers' against 1 worker's (target at least 3.5 on
a machine with 6 idle cores; printed, not judged, elsewhere) and the load of the machine.

Two throughputs are printed for each: of the whole command (pictures / wall time), and of
the work alone (pictures / (wall time - the same command's time on an empty folder)). The
second leaves out what a run costs once, whatever its size: the interpreter, importing
Dask and connecting to the scheduler (about a second) or forking local workers; the ratio
of the work alone is the scheduler's overhead per picture.

    PYTHONPATH=build/python /usr/bin/python3 bench/cluster_vs_local.py [PICTURES] [ROUNDS]
"""
import json
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import make_photo

PY = "/usr/bin/python3"
SIZES = (1, 2, 4)
H, W = 3000, 4000


def thumbnails(src, out, *extra):
    shutil.rmtree(out, ignore_errors=True)
    start = time.perf_counter()
    subprocess.run([PY, "-m", "pictora.thumbnail", src, "-o", out, "-s", "200", *extra],
                   check=True, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


class Cluster:
    def __init__(self, folder, workers):
        info = pathlib.Path(folder) / "scheduler.json"
        info.unlink(missing_ok=True)
        self.processes = [subprocess.Popen(
            [PY, "-m", "distributed.cli.dask_scheduler", "--host", "127.0.0.1", "--port", "0",
             "--no-dashboard", "--scheduler-file", str(info)], stderr=subprocess.DEVNULL)]
        while not info.exists() or not info.read_text().strip():
            time.sleep(0.1)
        self.address = json.loads(info.read_text())["address"]
        self.processes += [subprocess.Popen(
            [PY, "-m", "distributed.cli.dask_worker", self.address, "--host", "127.0.0.1",
             "--nthreads", "1", "--no-nanny", "--no-dashboard"], stderr=subprocess.DEVNULL)
            for _ in range(workers)]
        from distributed import Client
        with Client(self.address, timeout=60, set_as_default=False) as client:
            client.wait_for_workers(workers, timeout=60)

    def stop(self):
        for p in self.processes:
            os.kill(p.pid, signal.SIGTERM)
        for p in self.processes:
            p.wait()


def same(a, b):
    names = sorted(os.listdir(a))
    return names == sorted(os.listdir(b)) and all(
        pathlib.Path(a, n).read_bytes() == pathlib.Path(b, n).read_bytes() for n in names)


def main(count=400, rounds=2):
    count, rounds = int(count), int(rounds)
    work = tempfile.mkdtemp(prefix="pictora-cluster-bench-")
    try:
        src, out = f"{work}/src", f"{work}/out"
        os.mkdir(src)
        print(f"making {count} pictures of {W}x{H} ...", file=sys.stderr)
        make_photo.folder(src, count)
        thumbnails(src, f"{work}/reference", "--jobs", "4")
        empty = f"{work}/empty"
        os.mkdir(empty)
        rows = []
        for n in SIZES:
            local = [min(thumbnails(folder, out, "--jobs", str(n)) for _ in range(rounds))
                     for folder in (empty, src)]
            assert same(out, f"{work}/reference")
            cluster = Cluster(work, n)
            try:
                remote = [min(thumbnails(folder, out, "--scheduler", cluster.address)
                              for _ in range(rounds)) for folder in (empty, src)]
            finally:
                cluster.stop()
            assert same(out, f"{work}/reference")
            rows.append((n, count / local[1], count / remote[1],
                         count / (local[1] - local[0]), count / (remote[1] - remote[0]),
                         local[0], remote[0]))
        print(f"{count} pictures of {W}x{H} to 200 wide, best of {rounds} rounds; "
              f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
        print(f"{'':>9}  {'whole command, pictures/s':^31}  {'the work alone, pictures/s':^31}  start-up s")
        print(f"{'processes':>9}  {'local':>8} {'cluster':>8} {'ratio':>12}  "
              f"{'local':>8} {'cluster':>8} {'ratio':>12}  {'local':>5} {'cluster':>7}")
        for n, whole_l, whole_c, work_l, work_c, start_l, start_c in rows:
            print(f"{n:>9}  {whole_l:8.1f} {whole_c:8.1f} {whole_c / whole_l:12.2f}  "
                  f"{work_l:8.1f} {work_c:8.1f} {work_c / work_l:12.2f}  {start_l:5.2f} {start_c:7.2f}")
        print("target: the work alone, cluster/local at least 0.9 at each size")
        print(f"4 workers / 1 worker (the work alone): {rows[-1][4] / rows[0][4]:.2f}"
              f"   (target >= 3.5 with 6 idle cores)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(*sys.argv[1:])
