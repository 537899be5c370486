"""The folder command's thumbnails made on a Dask distributed cluster.

Imported only when the command is given --scheduler, so that the package itself never
imports Dask. The work is cut into batches of files; each batch is one Dask task, so a
worker that dies costs the few pictures of its batch (Dask runs the batch again on another
worker), while the scheduler's cost per task is spread over several pictures. The client
keeps a bounded window of batches in flight, so a run over millions of files holds few
futures and, in the bytes transfer mode, few sources in memory.

Two ways to reach the files:
  paths  every worker sees the sources and the output folder at the same paths; workers
         read and write them themselves (the component writes each file whole);
  bytes  the client reads each source and sends its bytes; the worker returns the encoded
         thumbnail and the client writes it (whole: a temporary file renamed into place).
"""

import hashlib
import logging
import os
import tempfile

import pictora
from pictora import thumbnail

from distributed import Client, as_completed

try:
    from distributed.scheduler import KilledWorker
except ImportError:  # newer releases moved it
    from distributed import KilledWorker

# Set on a worker to make it report another version (for testing the refusal).
VERSION_OVERRIDE = "PICTORA_REPORTED_VERSION"
WORKER_DIED = "worker died"


class ClusterError(Exception):
    """The run cannot go on (no scheduler, no workers, workers of another pictora)."""


def identity():
    """What a worker must share with the client: the package's version and a digest of
    the type library its native module carries."""
    version = getattr(pictora, "__version__", None)
    if version is None:
        version = "%d.%d" % pictora.type_library()["version"]
    version = os.environ.get(VERSION_OVERRIDE, version)
    digest = hashlib.sha256(repr(pictora.type_library()).encode()).hexdigest()[:12]
    return f"{version} (type library {digest})"


def make_from_paths(batch):
    """Worker side, paths mode: [(index, reason or None)] for [(index, job)]."""
    return [(index, thumbnail.make_thumbnail(job)) for index, job in batch]


def make_from_bytes(batch):
    """Worker side, bytes mode: [(index, thumbnail bytes or None, reason or None)] for
    [(index, job, source bytes)]: the bytes the same job writes on the client's machine."""
    results = []
    for index, job, data in batch:
        encoded, reason = None, None
        try:
            encoded = thumbnail.thumbnail_bytes(data, job.options)
        except (pictora.DecodeError, pictora.LimitError, ValueError) as e:
            reason = str(e)
        except OSError as e:
            reason = e.strerror or str(e)
        results.append((index, encoded, reason))
    return results


def target_of(job, encoded):
    """Where the client writes a thumbnail that came back: the job's target, with the
    {width} and {height} of a --name template filled in from the thumbnail's header."""
    if "{width}" not in job.target and "{height}" not in job.target:
        return job.target
    made = pictora.open(encoded)
    return thumbnail.sized_name(job.target, made.width, made.height)


def write_whole(path, data):
    """Writes `data` to `path` so that no reader ever sees a part of it."""
    folder = os.path.dirname(path) or "."
    fd, temporary = tempfile.mkstemp(dir=folder, prefix=".pictora-", suffix=".part")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def batch_size(files, threads):
    """About four batches per worker thread, at most 32 pictures and at least one each."""
    return max(1, min(32, -(-files // (4 * max(threads, 1)))))


class _Run:
    """One run's bookkeeping on the client."""

    def __init__(self, client, jobs, transfer, progress):
        self.client, self.jobs, self.transfer, self.progress = client, jobs, transfer, progress
        self.failed = []
        self.batches = {}  # future -> the job indexes it carries

    def submit(self, indexes):
        if self.transfer == "bytes":
            batch = []
            for i in indexes:
                try:
                    with open(self.jobs[i].source, "rb") as f:
                        batch.append((i, self.jobs[i], f.read()))
                except OSError as e:
                    self.finish(i, e.strerror or str(e))
            if not batch:
                return None
            future = self.client.submit(make_from_bytes, batch, pure=False)
            indexes = [i for i, _, _ in batch]
        else:
            batch = [(i, self.jobs[i]) for i in indexes]
            future = self.client.submit(make_from_paths, batch, pure=False)
        self.batches[future] = indexes
        return future

    def finish(self, index, reason):
        self.progress.step(self.jobs[index], reason)
        if reason:
            self.failed.append((self.jobs[index], reason))

    def collect(self, future):
        indexes = self.batches.pop(future)
        try:
            results = future.result()
        except KilledWorker:
            for i in indexes:
                self.finish(i, WORKER_DIED)
            return
        except Exception as e:  # the batch failed as a whole: each of its pictures failed
            for i in indexes:
                self.finish(i, f"{type(e).__name__}: {e}")
            return
        if self.transfer == "bytes":
            for index, encoded, reason in results:
                if reason is None:
                    try:
                        write_whole(target_of(self.jobs[index], encoded), encoded)
                    except OSError as e:
                        reason = e.strerror or str(e)
                self.finish(index, reason)
        else:
            for index, reason in results:
                self.finish(index, reason)


def connect(address, timeout=30):
    """A client of the scheduler at `address` with at least one worker, all of which run
    the same pictora as this process."""
    # The command reports every failure itself; Dask's own warnings (a slow event loop, a
    # lost connection it recovers from) would only break into its progress and its list.
    logging.getLogger("distributed").setLevel(logging.ERROR)
    try:
        client = Client(address, timeout=timeout, set_as_default=False)
    except (OSError, TimeoutError) as e:
        raise ClusterError(f"cannot reach the scheduler at {address}: {e}") from None
    try:
        client.wait_for_workers(1, timeout=timeout)
        mine = identity()
        for worker, theirs in sorted(client.run(identity).items()):
            if theirs != mine:
                raise ClusterError(f"worker {worker} runs pictora {theirs}, this command "
                                   f"pictora {mine}: start the workers with the same package")
    except BaseException as e:
        client.close()
        if isinstance(e, (OSError, TimeoutError)):
            raise ClusterError(f"no worker joined the scheduler at {address}: {e}") from None
        raise
    return client


def run(jobs, address, transfer, progress):
    """Makes the thumbnails of `jobs` on the cluster; [(job, reason)] of those that failed.
    On Ctrl+C the outstanding batches are cancelled (a batch already at work may still
    write whole thumbnails) and KeyboardInterrupt is raised again."""
    client = connect(address)
    try:
        threads = sum(client.nthreads().values())
        size = batch_size(len(jobs), threads)
        pending = iter([list(range(i, min(i + size, len(jobs))))
                        for i in range(0, len(jobs), size)])
        state = _Run(client, jobs, transfer, progress)
        window = as_completed(loop=client.loop)

        def top_up():
            while window.count() < 2 * max(threads, 1):
                indexes = next(pending, None)
                if indexes is None:
                    return
                future = state.submit(indexes)
                if future is not None:
                    window.add(future)

        try:
            top_up()
            for future in window:
                state.collect(future)
                top_up()
        except KeyboardInterrupt:
            client.cancel(list(state.batches))
            raise
        return state.failed
    finally:
        client.close()
