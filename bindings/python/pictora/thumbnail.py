"""Thumbnails of pictures and folders of pictures, on the component's own member calls.

    python3 -m pictora.thumbnail SRC... -o DIR -s SIZE [--jobs N] [--quality Q]
    python3 -m pictora.thumbnail SRC... -o DIR -s SIZE --scheduler tcp://HOST:PORT
                                 [--transfer paths|bytes]

SIZE is 200 (200 wide, the height follows), x150 (150 high, the width follows) or 200x150
(inside 200x150, proportions kept). Each picture SRC (a folder stands for the pictures in
it) becomes DIR/<stem>.jpg; nothing else is written into DIR. Failures are listed at the
end with their reasons, and the exit status is then 1. Ctrl+C stops after the pictures in
progress: every file in DIR is whole.

With --scheduler the same job runs on the workers of a Dask distributed cluster: with
--transfer paths (the default) every worker must see SRC and DIR at the same paths; with
--transfer bytes the sources' bytes are sent to the workers and the thumbnails come back.
"""

import argparse
import os
import re
import sys

import pictora
from pictora import _workers

# What a folder contributes: its files with these endings (given files are always tried).
PICTURE_SUFFIXES = {".jpg", ".jpeg", ".jpe", ".jfif", ".bmp", ".dib", ".gif", ".png", ".webp",
                    ".heic", ".heif", ".avif", ".ico", ".cur"}
MAX_SIDE = 65535


class Size:
    """A box: width only, height only, or both (fit inside)."""
    __slots__ = ("width", "height")

    def __init__(self, width, height):
        self.width, self.height = width, height

    @classmethod
    def parse(cls, text):
        match = re.fullmatch(r"(\d+)?(?:x(\d+))?", text.strip().lower())
        if not match or not any(match.groups()):
            raise argparse.ArgumentTypeError(f"{text!r}: give 200, x150 or 200x150")
        width, height = (int(g) if g else None for g in match.groups())
        if any(v is not None and not 1 <= v <= MAX_SIDE for v in (width, height)):
            raise argparse.ArgumentTypeError(f"{text!r}: sides are 1 to {MAX_SIDE} pixels")
        return cls(width, height)

    def output_arguments(self, resize):
        """(w, h, lngType) of OutputSpic for the picture loaded into `resize`."""
        if self.height is None:
            return self.width, 0, 1
        if self.width is None:
            return 0, self.height, 2
        w, h = pictora.ByRef(), pictora.ByRef()
        if resize.GetSourceInfo(w, h) != 1 or not w.value or not h.value:
            return self.width, 0, 1  # no picture: OutputSpic reports why
        # The side that reaches its bound first decides; the other follows the proportions.
        if w.value * self.height >= h.value * self.width:
            return self.width, 0, 1
        return 0, self.height, 2


class Job:
    """One thumbnail to make: the picture, the file to write, its size and quality."""
    __slots__ = ("source", "target", "size", "quality")

    def __init__(self, source, target, size, quality):
        self.source, self.target, self.size, self.quality = source, target, size, quality


def make_thumbnail(job):
    """Writes one thumbnail; None when done, else the reason it failed."""
    try:
        r = pictora.CreateObject("Pictora.Resize")
        r.Quality = job.quality
        r.LoadSoucePic(job.source)
        w, h, rule = job.size.output_arguments(r)
        # OutputSpic puts the file in place whole (an unnamed file linked in when complete),
        # so no reader, and no Ctrl+C, ever leaves a part of a thumbnail.
        if r.OutputSpic(job.target, w, h, rule) != 1:
            return r.ErrorInfo() or "no thumbnail was made"
        r.Free()
        return None
    except pictora.DispatchError as e:
        return f"{e.number}:{e.description}"
    except OSError as e:
        return f"{e.strerror or e}"


def expand_sources(sources):
    """The files to make thumbnails of, in order: given files, and the pictures of given
    folders (not hidden ones), sorted by name."""
    files = []
    for source in sources:
        if os.path.isdir(source):
            for entry in sorted(os.listdir(source)):
                path = os.path.join(source, entry)
                if (not entry.startswith(".") and os.path.isfile(path)
                        and os.path.splitext(entry)[1].lower() in PICTURE_SUFFIXES):
                    files.append(path)
        else:
            files.append(source)
    return files


def plan(files, out_dir, size, quality):
    """(jobs, failures): one job per file whose thumbnail has a name of its own."""
    jobs, failures, taken = [], [], {}
    for source in files:
        stem = os.path.splitext(os.path.basename(source))[0]
        target = os.path.join(out_dir, stem + ".jpg")
        if not os.path.isfile(source):
            failures.append((source, "no such file" if not os.path.exists(source)
                             else "not a regular file"))
        elif stem in taken:
            failures.append((source, f"{target} is the thumbnail of {taken[stem]} already"))
        elif os.path.exists(target) and os.path.samefile(source, target):
            failures.append((source, f"{target} would overwrite its source"))
        else:
            taken[stem] = source
            jobs.append(Job(source, target, size, quality))
    return jobs, failures


class Progress:
    """A bar on a terminal, one line per picture otherwise."""

    def __init__(self, total, stream):
        self.total, self.done, self.stream = total, 0, stream
        self.bar = stream.isatty()

    def step(self, job, reason):
        self.done += 1
        if self.bar:
            width = 30
            filled = width * self.done // max(self.total, 1)
            name = os.path.basename(job.source)[:30]
            self.stream.write(f"\r[{'#' * filled}{'.' * (width - filled)}] "
                              f"{self.done}/{self.total} {name:<30}")
            if self.done == self.total:
                self.stream.write("\n")
        else:
            outcome = f"failed: {reason}" if reason else f"-> {job.target}"
            self.stream.write(f"{self.done}/{self.total} {job.source} {outcome}\n")
        self.stream.flush()

    def interrupted(self):
        if self.bar:
            self.stream.write("\n")


def run(jobs, workers, progress):
    """Makes the thumbnails; [(job, reason)] of those that failed. On Ctrl+C, pictures not
    begun are dropped, those in progress finish, and KeyboardInterrupt is raised."""
    failed = []

    def finished(index, reason):
        progress.step(jobs[index], reason)
        if reason:
            failed.append((jobs[index], reason))

    if workers == 1:
        for index, job in enumerate(jobs):
            finished(index, make_thumbnail(job))
    else:
        sys.stderr.flush()  # nothing buffered may be written again by a forked worker
        _workers.run(make_thumbnail, jobs, workers, finished)
    return failed


def _positive(text):
    value = int(text)
    if value < 1:
        raise argparse.ArgumentTypeError("must be 1 or more")
    return value


def _quality(text):
    value = int(text)
    if not 1 <= value <= 100:
        raise argparse.ArgumentTypeError("quality is 1 to 100")
    return value


def parse_arguments(argv, prog=None):
    parser = argparse.ArgumentParser(prog=prog or "python3 -m pictora.thumbnail",
                                     description=__doc__.split("\n\n")[0])
    parser.add_argument("sources", nargs="+", metavar="SRC", help="pictures or folders")
    parser.add_argument("-o", "--output", required=True, metavar="DIR",
                        help="folder of the thumbnails (made when missing)")
    parser.add_argument("-s", "--size", required=True, type=Size.parse, metavar="SIZE",
                        help="200 (width), x150 (height) or 200x150 (fit inside)")
    parser.add_argument("--jobs", type=_positive, default=None, metavar="N",
                        help="worker processes (default: the cores)")
    parser.add_argument("--quality", type=_quality, default=75, metavar="Q",
                        help="JPEG quality 1 to 100 (default 75)")
    parser.add_argument("--skip-existing", action="store_true",
                        help="leave out pictures whose thumbnail exists (resumes a stopped run)")
    parser.add_argument("--scheduler", metavar="tcp://HOST:PORT",
                        help="run on the workers of this Dask distributed scheduler")
    parser.add_argument("--transfer", choices=("paths", "bytes"), default="paths",
                        help="with --scheduler: workers see the files at the same paths "
                             "(paths, the default) or get and return bytes (bytes)")
    args = parser.parse_args(argv)
    if args.scheduler and args.jobs:
        parser.error("--jobs counts local processes; with --scheduler the workers decide")
    return args


def main(argv=None, prog=None):
    """Runs the command; its exit status. `prog` names it in the usage text."""
    args = parse_arguments(argv, prog)
    workers = args.jobs or len(os.sched_getaffinity(0)) or 1
    os.makedirs(args.output, exist_ok=True)
    files = expand_sources(args.sources)
    jobs, failures = plan(files, args.output, args.size, args.quality)
    skipped = 0
    if args.skip_existing:
        # A thumbnail that exists is whole (none is ever written in part), so it is done.
        kept = [job for job in jobs if not os.path.lexists(job.target)]
        skipped, jobs = len(jobs) - len(kept), kept
    progress = Progress(len(jobs), sys.stderr)
    try:
        if args.scheduler:
            from pictora import _cluster  # imports Dask: only for a cluster run
            try:
                failed = _cluster.run(jobs, args.scheduler, args.transfer, progress)
            except _cluster.ClusterError as e:
                print(f"error: {e}", file=sys.stderr)
                return 2
        else:
            failed = run(jobs, min(workers, max(len(jobs), 1)), progress)
    except KeyboardInterrupt:
        progress.interrupted()
        print("interrupted: the thumbnails in the folder are whole; the others were not made",
              file=sys.stderr)
        return 130
    failures += [(job.source, reason) for job, reason in failed]
    order = {source: i for i, source in reversed(list(enumerate(files)))}
    failures.sort(key=lambda failure: order[failure[0]])  # in the order they were given
    print(f"{len(jobs) - len(failed)} thumbnails in {args.output}", file=sys.stderr)
    if skipped:
        print(f"{skipped} skipped: their thumbnails were there already", file=sys.stderr)
    if failures:
        print(f"{len(failures)} failed:", file=sys.stderr)
        for source, reason in failures:
            print(f"  {source}: {reason}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
