"""Runs one function over a list of items in forked worker processes.

A fork of the running interpreter starts in a millisecond with everything already
imported (the component's library too), where a process pool would import its own
machinery first; the folder command spends most of a small run starting up, so it uses
this. Each worker has a pipe of its own for the items it is given and one for its
results, so a worker that dies takes only its own items with it.
"""

import os
import selectors
import signal
import struct

_INDEX = struct.Struct("<I")
_RESULT = struct.Struct("<II")  # index, length of the UTF-8 reason (0: success)


def _serve(function, items, tasks, results):
    # Ctrl+C reaches every process of the terminal's group; the main process decides.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    with os.fdopen(tasks, "rb", buffering=0) as inbox, os.fdopen(results, "wb") as outbox:
        while (raw := inbox.read(_INDEX.size)) and len(raw) == _INDEX.size:
            (index,) = _INDEX.unpack(raw)
            try:
                reason = function(items[index]) or ""
            except Exception as e:  # an unforeseen failure is that item's failure, not the run's
                reason = f"{type(e).__name__}: {e}"
            encoded = reason.encode("utf-8", "backslashreplace")
            outbox.write(_RESULT.pack(index, len(encoded)) + encoded)
            outbox.flush()


class _Worker:
    """One forked worker. It holds one item at a time, the one at work, so that Ctrl+C
    leaves nothing queued behind it (the round trip for the next costs microseconds)."""

    def __init__(self, function, items, others):
        task_read, self.tasks = os.pipe()
        self.results, result_write = os.pipe()
        self.pid = os.fork()
        if self.pid == 0:  # the child never returns from here
            status = 1
            try:
                # Only the main process may hold the other ends: a worker holding another's
                # task pipe open would keep that one waiting for more at the end.
                for fd in [self.tasks, self.results] + [fd for w in others for fd in w.fds()]:
                    os.close(fd)
                _serve(function, items, task_read, result_write)
                status = 0
            finally:
                os._exit(status)
        os.close(task_read)
        os.close(result_write)
        self.holding = None  # the index handed over and not yet answered
        self.buffer = b""

    def fds(self):
        return [fd for fd in (self.tasks, self.results) if fd is not None]

    def give(self, index):
        os.write(self.tasks, _INDEX.pack(index))
        self.holding = index

    def stop_giving(self):
        if self.tasks is not None:
            os.close(self.tasks)
            self.tasks = None

    def answers(self, data):
        """(index, reason) for each whole result in the bytes read so far."""
        self.buffer += data
        while len(self.buffer) >= _RESULT.size:
            index, length = _RESULT.unpack_from(self.buffer)
            if len(self.buffer) < _RESULT.size + length:
                break
            reason = self.buffer[_RESULT.size:_RESULT.size + length].decode("utf-8")
            self.buffer = self.buffer[_RESULT.size + length:]
            self.holding = None
            yield index, reason or None


def run(function, items, workers, finished):
    """Calls function(item) for every item in `workers` forked processes; function returns
    None or a reason text, and finished(index, reason) is called in this process as each
    item ends, in the order they end. An item whose worker died ends with a "WorkerLost"
    reason, and a new worker takes the rest. KeyboardInterrupt (Ctrl+C) stops giving out items: those at work finish and
    are reported, the rest are dropped, and the interrupt is raised again."""
    pool = []
    selector = selectors.DefaultSelector()
    next_index = 0
    interrupted = False

    def start_worker():
        worker = _Worker(function, items, [w for w in pool if w.results is not None])
        pool.append(worker)
        selector.register(worker.results, selectors.EVENT_READ, worker)
        give_more(worker)

    def give_more(worker):
        nonlocal next_index
        if worker.tasks is not None and worker.holding is None and next_index < len(items):
            worker.give(next_index)
            next_index += 1
        if next_index == len(items):
            worker.stop_giving()

    def collect(worker, data):
        for index, reason in worker.answers(data):
            finished(index, reason)
        if not data:  # the worker has ended: what it still held is lost
            selector.unregister(worker.results)
            os.close(worker.results)
            worker.results = None
            worker.stop_giving()
            _, status = os.waitpid(worker.pid, 0)
            if worker.holding is not None:
                finished(worker.holding, f"WorkerLost: the worker process ended "
                                         f"({_describe(status)}) before finishing this picture")
                worker.holding = None
            if next_index < len(items) and not interrupted:
                start_worker()  # one picture that kills its worker does not stop the rest

    try:
        for _ in range(min(workers, len(items))):
            start_worker()
        while selector.get_map():
            for key, _ in selector.select():
                worker = key.data
                collect(worker, os.read(worker.results, 65536))
                give_more(worker)
    except BaseException:
        interrupted = True
        for worker in pool:
            worker.stop_giving()  # a worker ends after the item it holds
        while selector.get_map():
            for key, _ in selector.select():
                collect(key.data, os.read(key.data.results, 65536))
        raise
    finally:
        selector.close()


def _describe(status):
    code = os.waitstatus_to_exitcode(status)  # minus the signal's number when one ended it
    return f"signal {-code}" if code < 0 else f"status {code}"
