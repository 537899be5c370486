"""Thumbnails of pictures and folders of pictures, on the component's own member calls.

    python3 -m pictora.thumbnail SRC... -o DIR -s SIZE [--jobs N] [--quality Q]
                                 [--format jpeg|webp|avif|png] [--fit inside|cover]
                                 [--crop centre|attention] [--recursive] [--skip-existing]
                                 [--name "{stem}.{ext}"]
    python3 -m pictora.thumbnail SRC... -o DIR -s SIZE --scheduler tcp://HOST:PORT
                                 [--transfer paths|bytes]

SIZE is 200 (200 wide, the height follows), x150 (150 high, the width follows) or 200x150
(inside 200x150, proportions kept; with --fit cover, filling it and cropped to it). Each
picture SRC (a folder stands for the pictures in it; with --recursive for those of its
subfolders too, the tree kept under DIR) becomes DIR/<stem>.<ext>, or the name --name
makes of {stem}, {ext}, {width} and {height}; nothing else is written into DIR. JPEG
thumbnails inside the box are the component's own (OutputSpic); other formats, and
--fit cover, go through pictora.Image. Failures are listed at the end with their reasons,
and the exit status is then 1. Ctrl+C stops after the pictures in progress: every file
in DIR is whole.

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
                    ".heic", ".heif", ".avif", ".ico", ".cur", ".wmf", ".emf"}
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


class Options:
    """How every thumbnail of a run is made; plain values, so it can be shipped to other
    processes and machines with the jobs."""
    __slots__ = ("size", "quality", "format", "fit", "crop")

    def __init__(self, size, quality=None, format="jpeg", fit="inside", crop="centre"):
        self.size, self.quality, self.format = size, quality, format
        self.fit, self.crop = fit, crop

    @property
    def extension(self):
        return "jpg" if self.format == "jpeg" else self.format

    @property
    def by_component(self):
        """JPEG inside the box: the component's OutputSpic, whose bytes runs always had."""
        return self.format == "jpeg" and self.fit == "inside"


class Job:
    """One thumbnail to make: the picture, the file to write and how."""
    __slots__ = ("source", "target", "options")

    def __init__(self, source, target, options):
        self.source, self.target, self.options = source, target, options

    @property
    def size(self):
        return self.options.size

    @property
    def quality(self):
        return self.options.quality or 75


def thumbnail_image(source, options):
    """The thumbnail of `source` (a path or the file's bytes) as a pictora.Image."""
    size = options.size
    image = pictora.open(source)
    if options.fit == "cover":
        return image.thumbnail(size.width, size.height, fit="cover", crop=options.crop)
    return image.thumbnail(size.width or MAX_SIDE, size.height)


def thumbnail_bytes(source, options):
    """The encoded thumbnail of `source` (a path or the file's bytes): a plain function of
    its arguments, as a job shipped elsewhere runs it. For options.by_component this is
    the stream OutputSpic writes."""
    if options.by_component:
        import tempfile
        with tempfile.TemporaryDirectory(prefix="pictora-thumbnail-") as folder:
            path = source
            if not isinstance(source, (str, os.PathLike)):
                path = os.path.join(folder, "source")
                with open(path, "wb") as f:
                    f.write(source)
            target = os.path.join(folder, "thumbnail.jpg")
            reason = make_thumbnail(Job(path, target, options))
            if reason:
                raise ValueError(reason)
            with open(target, "rb") as f:
                return f.read()
    return thumbnail_image(source, options).tobytes(options.format, quality=options.quality)


def sized_name(target, width, height):
    """The target with {width} and {height} of its name filled in."""
    folder, name = os.path.split(target)
    return os.path.join(folder, name.replace("{width}", str(width)).replace("{height}", str(height)))


def with_english(message, member=None):
    """The component's message followed by its English explanation, where it has one."""
    english = pictora.explain(message, member) if message else None
    return f"{message} — {english}" if english else message


def make_thumbnail(job):
    """Writes one thumbnail; None when done, else the reason it failed."""
    if not job.options.by_component:
        try:
            image = thumbnail_image(job.source, job.options)
            # Saved through the platform's atomic writer: no reader sees a part of it.
            image.save(sized_name(job.target, image.width, image.height),
                       format=job.options.format, quality=job.options.quality)
            return None
        except (pictora.DecodeError, pictora.LimitError, ValueError) as e:
            return str(e)
        except OSError as e:
            return f"{e.strerror or e}"
    sized = "{width}" in job.target or "{height}" in job.target
    target = job.target
    if sized:  # made under a hidden name first, renamed once its size is known
        folder = os.path.dirname(job.target)
        target = os.path.join(folder, f".pictora-{os.getpid()}-{os.path.basename(job.source)}.jpg")
    try:
        r = pictora.CreateObject("Pictora.Resize")
        r.Quality = job.quality
        r.LoadSoucePic(job.source)
        w, h, rule = job.size.output_arguments(r)
        # OutputSpic puts the file in place whole (an unnamed file linked in when complete),
        # so no reader, and no Ctrl+C, ever leaves a part of a thumbnail.
        if r.OutputSpic(target, w, h, rule) != 1:
            return with_english(r.ErrorInfo(), "OutputSpic") or "no thumbnail was made"
        r.Free()
        if sized:
            made = pictora.open(target)
            os.replace(target, sized_name(job.target, made.width, made.height))
        return None
    except pictora.DispatchError as e:
        return str(e)  # the component's words and the English
    except OSError as e:
        return f"{e.strerror or e}"
    finally:
        if sized and os.path.lexists(target):
            os.unlink(target)


def _pictures_in(folder, recursive):
    """(path, path relative to the folder) of the pictures in a folder, sorted by name;
    hidden entries are skipped, and links to folders are never followed."""
    found = []
    for root, folders, names in os.walk(folder):
        folders[:] = sorted(d for d in folders if not d.startswith(".")) if recursive else []
        for name in sorted(names):
            path = os.path.join(root, name)
            if (not name.startswith(".") and os.path.isfile(path)
                    and os.path.splitext(name)[1].lower() in PICTURE_SUFFIXES):
                found.append((path, os.path.relpath(path, folder)))
    found.sort(key=lambda item: item[1].split(os.sep))
    return found


def expand_sources(sources, recursive=False):
    """The files to make thumbnails of, in order, as (path, name under the output folder
    without its suffix): given files, and the pictures of given folders."""
    files = []
    for source in sources:
        if os.path.isdir(source):
            files += [(path, os.path.splitext(rel)[0]) for path, rel in _pictures_in(source, recursive)]
        else:
            files.append((source, os.path.splitext(os.path.basename(source))[0]))
    return files


def plan(files, out_dir, options, name="{stem}.{ext}"):
    """(jobs, failures): one job per file whose thumbnail has a name of its own. `files`
    holds paths, or (path, stem) pairs where the stem may hold subfolders."""
    jobs, failures, taken = [], [], {}
    for item in files:
        source, stem = item if isinstance(item, tuple) else (item, os.path.splitext(os.path.basename(item))[0])
        folder, base = os.path.split(stem)
        filled = name.format(stem=base, ext=options.extension, width="{width}", height="{height}")
        target = os.path.join(out_dir, folder, filled)
        if not os.path.isfile(source):
            failures.append((source, "no such file" if not os.path.exists(source)
                             else "not a regular file"))
        elif target in taken:
            failures.append((source, f"{target} is the thumbnail of {taken[target]} already"))
        elif os.path.exists(target) and os.path.samefile(source, target):
            failures.append((source, f"{target} would overwrite its source"))
        else:
            taken[target] = source
            jobs.append(Job(source, target, options))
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
    parser.add_argument("--quality", type=_quality, default=None, metavar="Q",
                        help="quality 1 to 100 (default: JPEG 75, WebP 80, AVIF 50; PNG takes none)")
    parser.add_argument("--format", choices=("jpeg", "webp", "avif", "png"), default="jpeg",
                        help="the thumbnails' format (default jpeg)")
    parser.add_argument("--fit", choices=("inside", "cover"), default="inside",
                        help="inside the box (default), or covering a WxH box, cropped to it")
    parser.add_argument("--crop", choices=("centre", "attention"), default=None,
                        help="with --fit cover: keep the middle (default) or the region of most detail")
    parser.add_argument("--recursive", action="store_true",
                        help="also the pictures in the folders' subfolders, the tree kept under DIR "
                             "(hidden entries skipped, links to folders not followed)")
    parser.add_argument("--name", default="{stem}.{ext}", metavar="TEMPLATE",
                        help='the thumbnails\' names, of {stem}, {ext}, {width} and {height} '
                             '(default "{stem}.{ext}")')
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
    if args.fit == "cover" and (args.size.width is None or args.size.height is None):
        parser.error("--fit cover needs a WxH size")
    if args.crop and args.fit != "cover":
        parser.error("--crop applies to --fit cover")
    if args.format == "png" and args.quality is not None:
        parser.error("--quality does not apply to png")
    _check_name(parser, args)
    return args


def _check_name(parser, args):
    """A --name template must make a file name of the known fields alone."""
    try:
        name = args.name.format(stem="s", ext="e", width="1", height="1")
    except (KeyError, IndexError, ValueError) as e:
        parser.error(f"--name {args.name!r}: use {{stem}}, {{ext}}, {{width}} and {{height}} ({e})")
    if not name or "/" in name or name in (".", ".."):
        parser.error(f"--name {args.name!r} must make a file name, not a path")
    sized = "{width}" in args.name or "{height}" in args.name
    if sized and args.skip_existing:
        parser.error("--skip-existing cannot tell a thumbnail by a name with {width} or {height}")


def main(argv=None, prog=None):
    """Runs the command; its exit status. `prog` names it in the usage text."""
    args = parse_arguments(argv, prog)
    workers = args.jobs or len(os.sched_getaffinity(0)) or 1
    os.makedirs(args.output, exist_ok=True)
    files = expand_sources(args.sources, args.recursive)
    options = Options(args.size, args.quality, args.format, args.fit, args.crop or "centre")
    jobs, failures = plan(files, args.output, options, args.name)
    for folder in sorted({os.path.dirname(job.target) for job in jobs}):
        os.makedirs(folder, exist_ok=True)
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
    order = {source: i for i, (source, _) in reversed(list(enumerate(files)))}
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
