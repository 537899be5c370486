#!/usr/bin/env python3
"""Our commands beside the peer tools, in one run, on the same inputs.

A row (ROWS, in bench/compare_rows.py) names one job: our command, the peers' commands,
the inputs they read and the target. Every command of the chosen rows runs once per round,
the rounds alternating their order, each command pinned to one core, so that load which
comes and goes falls on every tool alike. For each command it prints the median and the
best of the rounds, their spread, the median CPU time, the peak resident size
(/usr/bin/time -f %M) and, for our Python-driven commands, the peak above a bare
interpreter (`python3 -c pass`); then each build's ratio to each peer. Given two builds
(--build-dir twice), our commands run against each, and the later build's median is set
against the first's, in wall and in CPU time.

    /usr/bin/python3 bench/compare.py [--rows NAME,...] [--rounds N] [--build-dir DIR]...
    /usr/bin/python3 bench/compare.py --gbench PROGRAM [--build-dir DIR]...
    /usr/bin/python3 bench/compare.py --list

--gbench PROGRAM adds a row for each benchmark of build/bench/bench_PROGRAM (ours alone,
for setting two builds against each other).

The peers are installed from scripts/packages.bench (scripts/setup.sh does it here).
"""

import argparse
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)

from compare_rows import FIXTURES, PY, ROWS, Cmd, kernel, substitute  # noqa: E402  (after the path is set)

# Single-threaded peers: vips, ImageMagick and anything built on OpenMP.
PEER_ENV = {"VIPS_CONCURRENCY": "1", "MAGICK_THREAD_LIMIT": "1", "OMP_NUM_THREADS": "1"}
BARE = [PY, "-c", "pass"]


class Failed(Exception):
    pass


def children_cpu_ms():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (usage.ru_utime + usage.ru_stime) * 1000


def run_once(argv, env, pin, timer):
    """(wall ms, CPU ms or None, peak kB, bytes written or None) of one run of argv. The CPU
    time (user and system, of the command and what it waited for) counts what the command
    did whatever else the machine runs: on a busy machine it moves less than the wall time."""
    with tempfile.NamedTemporaryFile("r") as peak:
        cpu = children_cpu_ms()
        start = time.perf_counter()
        done = subprocess.run(pin + ["/usr/bin/time", "-f", "%M", "-o", peak.name] + argv, env=env,
                              stdout=subprocess.PIPE if timer else subprocess.DEVNULL, stderr=subprocess.PIPE)
        ms = (time.perf_counter() - start) * 1000
        cpu = children_cpu_ms() - cpu
        if done.returncode != 0:
            error = done.stderr.decode(errors="replace").strip()[-800:]
            raise Failed(f"{' '.join(argv)[:300]}\nexit {done.returncode}: {error}")
        kb = int(peak.read().split()[-1])
    size = None
    if timer == "stdout":  # the command times its own job and prints milliseconds last
        ms, cpu = float(done.stdout.split()[-1]), None
    elif timer is not None:  # a Google Benchmark program's own figures for one benchmark
        ms, cpu, size = gbench_time(done.stdout.decode(), timer)
    return ms, cpu, kb, size


def gbench_time(output, name):
    import json
    units = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1000.0}
    for b in json.loads(output)["benchmarks"]:
        if b["name"].startswith(name) and b.get("run_type", "iteration") == "iteration":
            size = b.get("bytes")
            unit = units[b["time_unit"]]
            return b["real_time"] * unit, b["cpu_time"] * unit, int(size) if size else None
    raise Failed(f"no benchmark {name} in the program's output")


class Command:
    """One command of a row as it runs: for one build (ours, or a peer that drives our
    package) or for none (a peer tool)."""

    def __init__(self, row, label, cmd, build, names, args):
        self.row, self.label, self.cmd, self.build = row, label, cmd, build
        self.ms, self.cpu, self.kb, self.size, self.error = [], [], [], None, None
        self.out = os.path.join(names["work"], "out", row.name, re.sub(r"\W+", "_", label))
        names = dict(names, out=self.out)
        if build is not None:
            names["build"] = build
        expand = lambda argv: [substitute(a, names) for a in argv]
        self.argv = expand(cmd.argv)
        self.plus = [expand(a) for a in cmd.plus]
        self.minus = [expand(a) for a in cmd.minus]
        self.env = dict(os.environ, **PEER_ENV)
        self.env.pop("PYTHONPATH", None)
        if build is not None:
            self.env["PYTHONPATH"] = os.path.join(build, "python")
        self.env.update({k: substitute(v, names) for k, v in cmd.env.items()})
        self.pin = [] if not row.pinned else ["taskset", "-c", str(args.cpu)]

    def run(self):
        if self.error:
            return
        try:
            for _ in range(self.row.repeat):
                shutil.rmtree(self.out, ignore_errors=True)
                os.makedirs(self.out)
                ms, cpu, kb, size = run_once(self.argv, self.env, self.pin, self.cmd.timer)
                self.size = size if size is not None else self.written()
                for sign, argvs in ((1, self.plus), (-1, self.minus)):
                    for argv in argvs:
                        more_ms, more_cpu = run_once(argv, self.env, self.pin, None)[:2]
                        ms += sign * more_ms
                        cpu = None if cpu is None else cpu + sign * more_cpu
                self.ms.append(ms * self.cmd.scale)
                if cpu is not None:
                    self.cpu.append(cpu * self.cmd.scale)
                self.kb.append(kb)
        except Failed as e:
            self.error = str(e)

    def written(self):
        """The size of the one file the command wrote, if it wrote exactly one."""
        files = [os.path.join(d, f) for d, _, fs in os.walk(self.out) for f in fs]
        return os.path.getsize(files[0]) if len(files) == 1 else None


def spread(ms):
    """The interquartile range of the rounds over their median (the range for few rounds)."""
    if len(ms) < 2:
        return 0.0
    low, high = (statistics.quantiles(ms, n=4)[0::2] if len(ms) >= 4 else (min(ms), max(ms)))
    return (high - low) / statistics.median(ms)


def fmt_mb(kb):
    return f"{kb / 1024:8.1f}"


def report(row, ours, peers, bare_kb, args):
    print(f"\n{row.name}: {row.what}")
    print(f"  target: {row.target}")
    tail = args.rounds * row.repeat >= 20
    print(f"  {'command':<40} {'median':>9} {'best':>9} {'spread':>7}" + (f" {'p95/med':>8}" if tail else "")
          + f" {'cpu':>9} {'peak MB':>8} {'above bare':>10} {'out kB':>8}")
    for c in ours + peers:
        if c.error:
            print(f"  {c.label:<40} failed: {c.error.splitlines()[-1][:120]}")
            continue
        med = statistics.median(c.ms)
        line = f"  {c.label:<40} {med:9.1f} {min(c.ms):9.1f} {spread(c.ms) * 100:6.1f}%"
        if tail:
            line += f" {statistics.quantiles(c.ms, n=20)[-1] / med:7.2f}x"
        peak = max(c.kb)
        # Our Python-driven commands also above the interpreter; a peer's whole peak counts.
        above = fmt_mb(peak - bare_kb) + "  " if c.cmd.python and c.build else f"{'-':>10}"
        size = f"{c.size / 1024:8.1f}" if c.size else f"{'-':>8}"
        cpu = f"{statistics.median(c.cpu):9.1f}" if c.cpu else f"{'-':>9}"
        print(line + f" {cpu} {fmt_mb(peak)} {above} {size}")
    for c in ours:
        if c.error:
            continue
        for p in peers:
            if p.error or (p.build is not None and p.build != c.build):
                continue
            m, pm = statistics.median(c.ms), statistics.median(p.ms)
            # Our peak above the interpreter against a peer tool's whole peak, where ours is
            # Python-driven and the peer is not.
            above = (f", above bare {(max(c.kb) - bare_kb) / max(p.kb):.2f}x"
                     if c.cmd.python and not p.cmd.python else "")
            print(f"  {c.label} / {p.label}: {m / pm:.3f}x (best {min(c.ms) / min(p.ms):.3f}x,"
                  f" {m - pm:+.1f} ms; peak {max(c.kb) / max(p.kb):.2f}x{above})")
    for c in ours[1:]:
        if not (c.error or ours[0].error):
            print(f"  {c.label} against {ours[0].label}: {against(ours[0], c)}")


def against(first, later):
    """The later build's median set against the first's: within 3%, or within the wider
    spread of the two where that is wider; in wall time, then in CPU time."""
    def verdict(x, y):
        a, b = statistics.median(x), statistics.median(y)
        width = max(spread(x), spread(y))
        change = b / a - 1
        word = "within 3%" if abs(change) <= 0.03 else (
            "within the spread" if abs(change) <= width else "OUTSIDE 3% and the spread")
        return f"{b / a:.3f} ({change * 100:+.1f}%), spread {width * 100:.1f}%: {word}"
    text = "median " + verdict(first.ms, later.ms)
    if first.cpu and later.cpu:
        text += "; cpu " + verdict(first.cpu, later.cpu)
    return text


def summary(table):
    """One line a row: our medians per build and, for two builds or more, the last against
    the first."""
    print("\nsummary (medians in ms)")
    for row, ours, _ in table:
        medians = " ".join(f"{'failed':>9}" if c.error else f"{statistics.median(c.ms):9.1f}" for c in ours)
        line = f"  {row.name:<40} {medians}"
        if len(ours) > 1 and not (ours[0].error or ours[-1].error):
            line += "   " + against(ours[0], ours[-1])
        print(line)


def make_input(name, names):
    """Makes the input and those it is made from, unless this run has made them already."""
    if name in names:
        return
    fixture = FIXTURES[name]
    for need in fixture.needs:
        make_input(need, names)
    path = os.path.join(names["work"], fixture.file)
    fixture.make(path, names)
    names[name] = path


def gbench_rows(program, build):
    """A row for each benchmark the program lists."""
    binary = os.path.join(build, "bench", "bench_" + program)
    listed = subprocess.run([binary, "--benchmark_list_tests"], check=True, capture_output=True, text=True)
    rows = []
    for name in listed.stdout.split():
        row = kernel(f"{program}:{name}", f"{name} of bench_{program}", "bench_" + program, name)
        row.ours = Cmd(row.ours.argv[:1] + [f"--benchmark_filter=^{re.escape(name)}$", "--benchmark_format=json"],
                       timer=name)
        rows.append(row)
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rows", help="comma-separated row names or prefixes (default: every default row)")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--build-dir", action="append", help="a build tree (repeat for before/after)")
    parser.add_argument("--cpu", type=int, default=os.cpu_count() - 1, help="the core to pin to")
    parser.add_argument("--gbench", action="append", default=[], metavar="PROGRAM",
                        help="a row for each benchmark of bench/bench_PROGRAM (repeatable)")
    parser.add_argument("--list", action="store_true", help="print the rows and exit")
    args = parser.parse_args()
    if args.list:
        for row in ROWS:
            print(f"{row.name:<22} {'' if row.default else '(not by default) '}{row.what}")
        return
    if args.rows or args.gbench:
        wanted = args.rows.split(",") if args.rows else []
        rows = [r for r in ROWS if any(r.name == w or r.name.startswith(w) for w in wanted)]
        unknown = [w for w in wanted if not any(r.name == w or r.name.startswith(w) for r in ROWS)]
        if unknown:
            sys.exit(f"no row named {', '.join(unknown)} (--list shows them)")
    else:
        rows = [r for r in ROWS if r.default]
    builds = [os.path.abspath(b) for b in (args.build_dir or [os.path.join(ROOT, "build")])]
    rows += [row for program in args.gbench for row in gbench_rows(program, builds[0])]
    for b in builds if any(r.ours.python for r in rows) else []:
        if not os.path.isdir(os.path.join(b, "python", "pictora")):
            sys.exit(f"{b}: no Python package there (build first: cmake --build {b})")
    subprocess.run([os.path.join(ROOT, "scripts", "setup.sh"), os.path.join(ROOT, "scripts", "packages.bench")],
                   check=True, stdout=subprocess.DEVNULL)
    labels = dict(zip(builds, args.build_dir or ["build"]))

    work = tempfile.mkdtemp(prefix="pictora-compare-")
    try:
        names = {"py": PY, "work": work, "root": ROOT, "build0": builds[0]}
        for row in rows:  # each input once, before any timing
            for name in row.inputs:
                make_input(name, names)
        table = []
        for row in rows:
            ours = [Command(row, f"ours ({labels[b]})" if len(builds) > 1 else "ours", row.ours, b, names, args)
                    for b in builds]
            peers = []
            for label, cmd in row.peers.items():
                if cmd.per_build:
                    peers += [Command(row, f"{label} ({labels[b]})" if len(builds) > 1 else label, cmd, b, names, args)
                              for b in builds]
                else:
                    peers.append(Command(row, label, cmd, None, names, args))
            table.append((row, ours, peers))
        load = os.getloadavg()
        bare = []
        pin = ["taskset", "-c", str(args.cpu)]
        order = [c for _, ours, peers in table for c in ours + peers]
        for r in range(args.rounds):
            bare.append(run_once(BARE, dict(os.environ), pin, None)[2])
            for c in order if r % 2 == 0 else reversed(order):
                c.run()
            print(f"round {r + 1} of {args.rounds} done", file=sys.stderr)
        bare_kb = statistics.median(bare)
        print(f"{args.rounds} rounds, pinned to core {args.cpu} of {os.cpu_count()}; load average "
              f"{load[0]:.1f} at the start, {os.getloadavg()[0]:.1f} at the end; "
              f"bare interpreter's peak {bare_kb / 1024:.1f} MB; times in ms")
        for row, ours, peers in table:
            report(row, ours, peers, bare_kb, args)
        summary(table)
        failed = [c for _, ours, peers in table for c in ours + peers if c.error]
        for c in failed:
            print(f"\n{c.row.name} / {c.label} failed:\n{c.error}", file=sys.stderr)
        return 1 if failed else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
