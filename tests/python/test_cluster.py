"""The folder command on a Dask cluster of this machine: a scheduler and worker processes
bound to 127.0.0.1, started as a user starts them and ended by their process ids."""

import json
import os
import pathlib
import signal
import subprocess
import sys
import time

import pytest
from PIL import Image

pytest.importorskip("distributed")

BUILT = pathlib.Path(__import__("pictora").__file__).parents[1]
ENV = {**os.environ, "PYTHONPATH": str(BUILT)}


class Cluster:
    """A scheduler and workers of one thread each, without nannies (a killed worker stays
    dead) and without dashboards."""

    def __init__(self, folder, workers, worker_env=None):
        self.processes = []
        scheduler_file = folder / "scheduler.json"
        self.scheduler = self._start(folder, "scheduler", [
            "distributed.cli.dask_scheduler", "--host", "127.0.0.1", "--port", "0",
            "--no-dashboard", "--scheduler-file", str(scheduler_file)])
        deadline = time.monotonic() + 60
        while not scheduler_file.exists() or not scheduler_file.read_text().strip():
            assert time.monotonic() < deadline, "the scheduler did not start"
            time.sleep(0.1)
        self.address = json.loads(scheduler_file.read_text())["address"]
        self.workers = [self._start(folder, f"worker{i}", [
            "distributed.cli.dask_worker", self.address, "--host", "127.0.0.1",
            "--nthreads", "1", "--no-nanny", "--no-dashboard"], (worker_env or {}).get(i))
            for i in range(workers)]
        self._wait_for(workers)

    def _start(self, folder, name, args, extra_env=None):
        log = open(folder / f"{name}.log", "wb")
        process = subprocess.Popen([sys.executable, "-m", *args], stdout=log,
                                   stderr=subprocess.STDOUT, env={**ENV, **(extra_env or {})})
        self.processes.append(process)
        return process

    def _wait_for(self, count):
        from distributed import Client
        with Client(self.address, timeout=60, set_as_default=False) as client:
            client.wait_for_workers(count, timeout=60)

    def stop(self):
        for process in self.processes:
            if process.poll() is None:
                os.kill(process.pid, signal.SIGTERM)
        for process in self.processes:
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                os.kill(process.pid, signal.SIGKILL)
                process.wait()


@pytest.fixture(scope="module")
def cluster(tmp_path_factory):
    running = Cluster(tmp_path_factory.mktemp("cluster"), 3)
    yield running
    running.stop()


def command(*args, **kwargs):
    return subprocess.run([sys.executable, "-m", "pictora.thumbnail", *map(str, args)],
                          env=ENV, capture_output=True, text=True, **kwargs)


def write_pictures(folder, count, side=(160, 120)):
    """`count` generated pictures of several formats, with three broken files among them."""
    folder.mkdir(parents=True)
    formats = [(".jpg", "JPEG"), (".png", "PNG"), (".bmp", "BMP"), (".webp", "WEBP")]
    for i in range(count):
        suffix, fmt = formats[i % len(formats)]
        w, h = side[0] + i % 7, side[1] + i % 5
        image = Image.radial_gradient("L").resize((w, h)).convert("RGB")
        image.putpixel((i % w, i % h), (255, i % 256, 0))
        image.save(folder / f"p{i:03}{suffix}", fmt, quality=90)
    whole = (folder / "p000.jpg").read_bytes()
    broken = {"cut.jpg": whole[: len(whole) // 3], "text.png": b"not a picture",
              "empty.bmp": b""}
    for name, data in broken.items():
        (folder / name).write_bytes(data)
    return sorted(broken)


def outputs(folder):
    """The thumbnails in `folder`. A worker killed in the instant between the writer's link
    and rename may leave a hidden temporary behind; what counts is that every name holds a
    whole thumbnail."""
    return {p.name: p.read_bytes() for p in sorted(folder.iterdir()) if p.name[0] != "."}


@pytest.fixture(scope="module")
def pictures(tmp_path_factory):
    """120 pictures and three broken files, and the thumbnails of one local process."""
    top = tmp_path_factory.mktemp("pictures")
    broken = write_pictures(top / "src", 120)
    result = command(top / "src", "-o", top / "local", "-s", "64", "--jobs", 1)
    assert result.returncode == 1, result.stderr
    return top / "src", outputs(top / "local"), broken


def failed_names(stderr):
    listed = stderr.split("failed:\n", 1)[1].splitlines()
    return sorted(line.strip().split(": ", 1)[0].rsplit("/", 1)[1]
                  for line in listed if line.startswith("  "))


@pytest.mark.parametrize("transfer", ["paths", "bytes"])
def test_a_cluster_writes_the_bytes_of_one_local_process(cluster, pictures, tmp_path, transfer):
    src, expected, broken = pictures
    out = tmp_path / "out"
    result = command(src, "-o", out, "-s", "64", "--scheduler", cluster.address,
                     "--transfer", transfer)
    assert result.returncode == 1, result.stderr
    assert failed_names(result.stderr) == broken
    assert outputs(out) == expected
    assert "120 thumbnails" in result.stderr


def tree(folder):
    return {str(p.relative_to(folder)): p.read_bytes()
            for p in sorted(folder.rglob("*")) if p.is_file()}


@pytest.mark.parametrize("options", [
    ["-s", "48x32", "--fit", "cover", "--crop", "attention", "--format", "webp"],
    ["-s", "40", "--format", "png", "--name", "{stem}-{width}x{height}.{ext}"],
    ["-s", "x30", "--name", "t_{stem}_{height}.{ext}", "--quality", "60"],
])
def test_every_option_means_on_a_cluster_what_it_means_locally(cluster, tmp_path, options):
    src = tmp_path / "src"
    write_pictures(src / "a", 6)
    write_pictures(src / "b" / "c", 5, side=(90, 140))
    args = [src, "--recursive", *options]
    local = command(*args, "-o", tmp_path / "local", "--jobs", 1)
    assert local.returncode == 1, local.stderr
    for transfer in ("paths", "bytes"):
        out = tmp_path / transfer
        result = command(*args, "-o", out, "--scheduler", cluster.address, "--transfer", transfer)
        assert result.returncode == 1, result.stderr
        assert failed_names(result.stderr) == failed_names(local.stderr)
        assert tree(out) == tree(tmp_path / "local")


def test_a_resumed_run_writes_only_what_is_missing(cluster, pictures, tmp_path):
    src, expected, _ = pictures
    out = tmp_path / "out"
    out.mkdir()
    kept = {}
    for i, (name, data) in enumerate(expected.items()):
        if i % 3:  # what a stopped run had made
            (out / name).write_bytes(data)
            kept[name] = (out / name).stat().st_ino
    result = command(src, "-o", out, "-s", "64", "--scheduler", cluster.address,
                     "--skip-existing")
    assert result.returncode == 1, result.stderr
    assert outputs(out) == expected
    assert all((out / name).stat().st_ino == inode for name, inode in kept.items())
    assert f"{len(kept)} skipped" in result.stderr


@pytest.fixture(scope="module")
def large(tmp_path_factory):
    """Pictures large enough that a run lasts a while, and one local process's thumbnails."""
    top = tmp_path_factory.mktemp("large")
    write_pictures(top / "src", 240, side=(1200, 900))
    assert command(top / "src", "-o", top / "local", "-s", "64", "--jobs", 4).returncode == 1
    return top / "src", outputs(top / "local")


def start_run(src, out, address):
    """The command running on the cluster, after its first 81 lines: a third of the pictures."""
    # A shell that runs the tests in the background has SIGINT ignored, and children inherit
    # that: the command gets the default back, as from a terminal.
    job = subprocess.Popen([sys.executable, "-m", "pictora.thumbnail", str(src), "-o", str(out),
                            "-s", "64", "--scheduler", address],
                           env=ENV, stderr=subprocess.PIPE, text=True,
                           preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    for _ in range(81):  # one line a picture
        assert job.stderr.readline(), "the run ended before a third of its pictures"
    assert job.poll() is None
    return job


def test_a_worker_killed_mid_run_costs_no_thumbnail(large, tmp_path):
    src, expected = large
    running = Cluster(tmp_path, 3)
    try:
        job = start_run(src, tmp_path / "out", running.address)
        victim = running.workers[0]
        os.kill(victim.pid, signal.SIGKILL)
        rest = job.stderr.read()
        assert job.wait(timeout=120) == 1, rest
        assert victim.wait() == -signal.SIGKILL
        assert "243/243" in rest and "240 thumbnails" in rest
        assert outputs(tmp_path / "out") == expected
    finally:
        running.stop()


def test_ctrl_c_cancels_the_rest_and_leaves_only_whole_thumbnails(cluster, large, tmp_path):
    src, expected = large
    job = start_run(src, tmp_path / "out", cluster.address)
    job.send_signal(signal.SIGINT)
    rest = job.stderr.read()
    assert job.wait(timeout=60) == 130, rest
    made = outputs(tmp_path / "out")
    assert 81 <= len(made) < len(expected)
    assert all(expected[name] == data for name, data in made.items())


def test_a_worker_of_another_version_is_refused_before_any_work(pictures, tmp_path):
    src, _, _ = pictures
    running = Cluster(tmp_path, 2, worker_env={1: {"PICTORA_REPORTED_VERSION": "0.9"}})
    try:
        out = tmp_path / "out"
        result = command(src, "-o", out, "-s", "64", "--scheduler", running.address)
        assert result.returncode == 2, result.stderr
        assert "pictora 0.9 (type library" in result.stderr
        assert "tcp://127.0.0.1:" in result.stderr
        assert not out.exists() or not any(out.iterdir())
    finally:
        running.stop()


def test_without_a_scheduler_the_package_imports_no_dask():
    probe = ("import sys, pictora, pictora.thumbnail; "
             "print(sorted(m for m in sys.modules if m.split('.')[0] in ('dask', 'distributed')))")
    result = subprocess.run([sys.executable, "-c", probe], env=ENV, capture_output=True,
                            text=True, check=True)
    assert result.stdout.strip() == "[]"
