#!/usr/bin/env python3
"""A reliability probe of the readers against damaged uploads. Slow (minutes); not part of
the test command.

    PYTHONPATH=build/python /usr/bin/python3 scripts/hostile_probe.py [--mutants N]
        [--jpeg N] [--jobs N] [--keep DIR]

It draws small pictures of every format the readers take (JPEG, PNG, GIF, BMP, ICO/CUR,
WebP, HEIC, AVIF) with the repository's own scripts (bench/make_photo.py,
demo/make_samples.py) and Debian's encoders (Pillow, cjpeg, heif-enc), makes mutants of
them (bit flips, truncations, byte runs, length fields inflated), and prints one row per
check:

  1. every reader's outputs (GetSourceInfo, OutputBinary at full size and as a thumbnail,
     the cImage path) for every mutant, in two processes with MALLOC_PERTURB_ set to two
     patterns: none may differ (no heap bytes in a picture);
  2. the JPEG mutants against djpeg's warnings: none that djpeg calls corrupt may be
     accepted, besides a file lacking only its final end marker;
  3. the cImage path (LoadPicture, then cImage.CopyStdPicture) over every mutant: no
     success where Resize refuses the picture;
  4. the cost of every mutant (each under 1 MB) in a process of its own: none may raise
     the peak resident memory by more than 64 MB above an idle process (one that grows
     past 256 MB is stopped there).

The limits are the demo's (demo/server.py calls pictora.set_limits with them). Exit status
1 when a row fails.
"""
import argparse
import hashlib
import io
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "demo"))

import make_samples  # noqa: E402  (demo/: the demo's sample pictures and its limits)
import operations  # noqa: E402

MAX_BITMAP_BYTES = 256 << 20  # demo/server.py
COST_LIMIT_KB = 64 * 1024
PATTERNS = ("0x55", "0xAA")


# -- seeds ----------------------------------------------------------------------------------

def _pil():
    from PIL import Image
    return Image


def _photo(folder, width, height):
    """bench/make_photo.py's photograph-like JPEG, and the same pixels as a Pillow image."""
    path = os.path.join(folder, f"photo-{width}x{height}.jpg")
    subprocess.run([sys.executable, os.path.join(ROOT, "bench", "make_photo.py"),
                    str(width), str(height), path], check=True)
    with open(path, "rb") as f:
        data = f.read()
    return data, _pil().open(io.BytesIO(data)).convert("RGB")


def _save(image, fmt, **options):
    out = io.BytesIO()
    image.save(out, fmt, **options)
    return out.getvalue()


def _cjpeg(folder, image, *args):
    ppm = os.path.join(folder, "cjpeg-in.ppm")
    image.save(ppm)
    return subprocess.run(["cjpeg", *args, ppm], check=True, capture_output=True).stdout


def _heif(folder, image, avif):
    png = os.path.join(folder, "heif-in.png")
    out = os.path.join(folder, "heif-out." + ("avif" if avif else "heic"))
    image.save(png)
    subprocess.run(["heif-enc", *(["-A"] if avif else []), "-q", "60", png, "-o", out],
                   check=True, capture_output=True)
    with open(out, "rb") as f:
        return f.read()


def _icon(image, cursor, bits):
    """An ICO or CUR file of one DIB entry: 24 or 8 bits, with its AND mask."""
    w, h = image.size
    if bits == 8:
        paletted = image.quantize(64)
        palette = paletted.getpalette()[:256 * 3]
        palette += [0] * (256 * 3 - len(palette))
        table = b"".join(bytes((palette[i + 2], palette[i + 1], palette[i], 0))
                         for i in range(0, 768, 3))
        rows = [bytes(paletted.getpixel((x, y)) for x in range(w)) for y in range(h)]
    else:
        table = b""
        rows = [b"".join(bytes(image.getpixel((x, y))[::-1]) for x in range(w))
                for y in range(h)]
    stride = (w * bits + 31) // 32 * 4
    mask_stride = (w + 31) // 32 * 4
    pixels = b"".join(r.ljust(stride, b"\0") for r in reversed(rows))
    mask = b"".join(bytes([0x80 if y % 5 == 0 else 0]).ljust(mask_stride, b"\0")
                    for y in range(h))
    dib = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, bits, 0, len(pixels) + len(mask),
                      0, 0, 256 if bits == 8 else 0, 0) + table + pixels + mask
    head = struct.pack("<HHH", 0, 2 if cursor else 1, 1)
    entry = struct.pack("<BBBBHHII", w, h, 0, 0, 3 if cursor else 1, 4 if cursor else bits,
                        len(dib), 6 + 16)
    return head + entry + dib


def make_seeds(folder):
    """{format: [(name, bytes)]}: small pictures of every format and the usual variants."""
    Image = _pil()
    os.makedirs(folder, exist_ok=True)
    photo, rgb = _photo(folder, 160, 120)
    big_photo, _ = _photo(folder, 1600, 1250)  # 2 megapixels: the fast 1/8 decode
    small = rgb.resize((64, 48))
    grey = rgb.convert("L")
    exif = Image.Exif()
    exif[0x0112] = 6
    samples = make_samples.make_all(os.path.join(folder, "samples"))
    with open(samples["harbour"], "rb") as f:
        harbour = f.read()
    with open(samples["badge"], "rb") as f:
        badge = f.read()
    with open(samples["tower"], "rb") as f:
        tower = f.read()
    from PIL import PngImagePlugin
    text = PngImagePlugin.PngInfo()
    text.add_text("Comment", "made by the probe " * 4)
    text.add_text("Title", "compressed text " * 8, zip=True)
    text.add_itxt("Description", "international text", lang="en", tkey="Description")
    rgba = small.convert("RGBA")
    rgba.putalpha(Image.linear_gradient("L").resize(small.size))
    seeds = {
        "jpeg": [
            ("baseline 4:2:0", photo),
            ("2 megapixels", big_photo),
            ("progressive", _save(rgb, "JPEG", quality=85, progressive=True)),
            ("grey", _save(grey, "JPEG", quality=80)),
            ("4:4:4 optimised", _save(rgb, "JPEG", quality=92, subsampling=0, optimize=True)),
            ("EXIF orientation 6", _save(rgb, "JPEG", quality=80, exif=exif)),
            ("CMYK", _save(rgb.convert("CMYK"), "JPEG", quality=80)),
            ("restart every 2 rows", _cjpeg(folder, rgb, "-restart", "2", "-quality", "85")),
        ],
        "png": [
            ("demo harbour", harbour),
            ("demo badge (alpha)", badge),
            ("palette with tRNS", _save(small.quantize(16), "PNG", transparency=0)),
            ("text chunks", _save(small, "PNG", pnginfo=text)),
            ("one pixel with text", _save(small.resize((1, 1)), "PNG", pnginfo=text)),
            ("grey 16-bit", _save(grey.resize((64, 48)).convert("I"), "PNG")),
            ("EXIF orientation", _save(small, "PNG", exif=exif)),
        ],
        "gif": [
            ("256 colours", _save(small.quantize(256), "GIF")),
            ("transparent", _save(small.quantize(32), "GIF", transparency=3)),
            ("two frames", _save(small.quantize(64), "GIF", save_all=True,
                                 append_images=[grey.resize((64, 48)).quantize(8)])),
        ],
        "bmp": [
            ("demo tower (24 bits)", tower),
            ("8 bits", _save(small.quantize(200), "BMP")),
            ("8 bits, 16 colours", _save(small.quantize(16), "BMP")),
            ("1 bit", _save(small.convert("1"), "BMP")),
        ],
        "ico": [
            ("24 bits with mask", _icon(small.resize((32, 32)), False, 24)),
            ("8 bits", _icon(small.resize((32, 32)), False, 8)),
            ("PNG entries", _save(rgba, "ICO", sizes=[(48, 48), (16, 16)])),
        ],
        "cur": [("cursor 8 bits", _icon(small.resize((32, 32)), True, 8))],
        "webp": [
            ("lossy", _save(small, "WEBP", quality=70)),
            ("lossless with alpha", _save(rgba, "WEBP", lossless=True)),
            ("lossy with alpha", _save(rgba, "WEBP", quality=60)),
        ],
        "heic": [("heic 64x48", _heif(folder, small, False)),
                 ("heic 256x192", _heif(folder, rgb.resize((256, 192)), False))],
        "avif": [("avif 64x48", _heif(folder, small, True)),
                 ("avif 256x192", _heif(folder, rgb.resize((256, 192)), True))],
    }
    return seeds


# -- mutants --------------------------------------------------------------------------------

def length_fields(fmt, data):
    """(offset, width, big endian) of the fields that say how long or large something is."""
    fields = []
    if fmt == "jpeg":
        pos = 2
        while pos + 4 <= len(data) and data[pos] == 0xFF:
            marker = data[pos + 1]
            fields.append((pos + 2, 2, True))
            if marker in (0xC0, 0xC1, 0xC2):
                fields += [(pos + 5, 2, True), (pos + 7, 2, True)]
            if marker == 0xDA:
                break
            pos += 2 + (data[pos + 2] << 8 | data[pos + 3])
    elif fmt == "png":
        pos = 8
        while pos + 8 <= len(data):
            fields.append((pos, 4, True))
            if data[pos + 4:pos + 8] == b"IHDR":
                fields += [(pos + 8, 4, True), (pos + 12, 4, True)]
            pos += 12 + int.from_bytes(data[pos:pos + 4], "big")
    elif fmt == "gif":
        fields += [(6, 2, False), (8, 2, False)]
        at = data.find(b"\x2c", 13)
        if at > 0:
            fields += [(at + 5, 2, False), (at + 7, 2, False)]
    elif fmt == "bmp":
        fields += [(2, 4, False), (10, 4, False), (14, 4, False), (18, 4, False),
                   (22, 4, False), (34, 4, False), (46, 4, False)]
    elif fmt in ("ico", "cur"):
        fields += [(4, 2, False), (14, 4, False), (18, 4, False)]
        offset = int.from_bytes(data[18:22], "little")
        fields += [(offset + k, 4, False) for k in (0, 4, 8, 20, 32)]
    elif fmt == "webp":
        fields.append((4, 4, False))
        pos = 12
        while pos + 8 <= len(data):
            fields.append((pos + 4, 4, False))
            pos += 8 + (int.from_bytes(data[pos + 4:pos + 8], "little") + 1) // 2 * 2
    elif fmt in ("heic", "avif"):
        for box in (b"ftyp", b"meta", b"hdlr", b"pitm", b"iloc", b"iinf", b"infe", b"iprp",
                    b"ipco", b"ipma", b"ispe", b"hvcC", b"av1C", b"colr", b"pixi", b"mdat",
                    b"iref", b"irot", b"imir"):
            at = data.find(box)
            while at >= 4:
                fields.append((at - 4, 4, True))
                at = data.find(box, at + 4)
    return [f for f in fields if f[0] + f[1] <= len(data)]


def mutate(fmt, data, rng):
    """One mutant of `data`: (kind, bytes)."""
    data = bytearray(data)
    kind = rng.choice(("flip", "flip", "truncate", "run", "inflate", "inflate"))
    payload = data.find(b"mdat") + 4 if fmt in ("heic", "avif") else -1
    if kind == "flip" and payload > 4 and rng.random() < 0.7:
        # Coded image data: where a decoder may leave blocks it cannot read unwritten.
        for _ in range(rng.randint(1, 4)):
            data[rng.randrange(payload, len(data))] ^= 1 << rng.randrange(8)
        kind = "payload flip"
    elif kind == "flip":
        # Headers more often than the rest: the first 512 bytes take half the flips.
        for _ in range(rng.randint(1, 6)):
            span = len(data) if rng.random() < 0.5 else min(len(data), 512)
            at = rng.randrange(span)
            data[at] ^= 1 << rng.randrange(8)
    elif kind == "truncate":
        del data[rng.randrange(1, len(data)):]
    elif kind == "run":
        at = rng.randrange(len(data))
        value = rng.choice((0x00, 0xFF, rng.randrange(256)))
        count = rng.choice((1, 2, 4, 16, 64, 300))
        if rng.random() < 0.5:
            data[at:at + count] = bytes([value]) * len(data[at:at + count])
        else:
            data[at:at] = bytes([value]) * count
    else:
        fields = length_fields(fmt, data)
        if not fields:
            return mutate(fmt, bytes(data), rng)
        at, width, big = rng.choice(fields)
        old = int.from_bytes(data[at:at + width], "big" if big else "little")
        top = (1 << (8 * width)) - 1
        new = rng.choice((top, top >> 1, top >> 1 & ~0xF, old * 2 + 1, old + rng.randint(1, 64),
                          max(0, old - rng.randint(1, 16)), 0))
        data[at:at + width] = (new & top).to_bytes(width, "big" if big else "little")
    return kind, bytes(data)


def inflations(fmt, data):
    """Every length field of `data` set, one at a time, to values near the largest its
    width holds and to a little more than it was: [(kind, bytes)]."""
    out = []
    for at, width, big in length_fields(fmt, data):
        order = "big" if big else "little"
        old = int.from_bytes(data[at:at + width], order)
        top = (1 << (8 * width)) - 1
        for new in sorted({top >> 1, (top >> 1) - 0x3F, old + 1, min(top, old * 2 + 1)}):
            if new != old:
                out.append((f"length at {at} {old}->{new}",
                            data[:at] + new.to_bytes(width, order) + data[at + width:]))
    return out


def make_mutants(seeds, folder, per_format, jpeg_count, rng):
    """Writes the mutants: random ones (`per_format` of every format, twice that of HEIC
    and AVIF, `jpeg_count` of JPEG) and every length field of every seed inflated.
    [(path, format, seed name, kind)]."""
    mutants = []
    os.makedirs(folder, exist_ok=True)

    def write(fmt, name, kind, data):
        ext = "jpg" if fmt == "jpeg" else fmt
        path = os.path.join(folder, f"{fmt}-{len(mutants):05d}.{ext}")
        with open(path, "wb") as f:
            f.write(data)
        mutants.append((path, fmt, name, kind))

    for fmt, items in seeds.items():
        count = {"jpeg": jpeg_count, "heic": 2 * per_format, "avif": 2 * per_format}.get(
            fmt, per_format)
        for i in range(count):
            # A tenth of the JPEG mutants come from the 2-megapixel seed, the rest evenly.
            if fmt == "jpeg" and i % 10 == 0:
                name, data = items[1]
            else:
                name, data = items[i % len(items)]
            write(fmt, name, *mutate(fmt, data, rng))
        for name, data in items:
            for kind, mutant in inflations(fmt, data):
                write(fmt, name, kind, mutant)
    return mutants


# -- what the readers give ------------------------------------------------------------------

def _digest(value):
    if isinstance(value, (bytes, bytearray)):
        return "bytes:" + hashlib.sha1(value).hexdigest()[:16]
    return repr(value)


def _call(fn):
    """The result of one member call: a digest, or the failure it raised."""
    pictora = sys.modules["pictora"]
    try:
        return _digest(fn())
    except pictora.DispatchError as e:
        return f"E{e.number}"


def outputs(path):
    """Every reader output a script gets from one file, as digests."""
    import pictora
    result = {}
    r = pictora.CreateObject("Pictora.Resize")
    try:
        result["load"] = _call(lambda: r.LoadSoucePic(path))
        w, h = pictora.ByRef(), pictora.ByRef()
        result["info"] = _call(lambda: (r.GetSourceInfo(w, h), w.value, h.value))
        result["full"] = _call(lambda: r.OutputBinary(1, 1, 3))
        result["thumb"] = _call(lambda: r.OutputBinary(40, 0, 1))
    finally:
        r.Free()
    result["cimage"] = _call(lambda: cimage(pictora, path))
    return result


def cimage(pictora, path):
    """LoadPicture, then CopyStdPicture: (its result, the bitmap as a JPEG when it holds one)."""
    picture = pictora.LoadPicture(path)
    image = pictora.CreateObject("Pictora.cImage")
    bits = pictora.ByRef(0)
    copied = image.CopyStdPicture(picture, bits)
    if not copied:
        return (False, None)
    j = pictora.CreateObject("Pictora.cJpeg")
    j.SampleHDC(image.hdc, image.Width, image.Height)
    return (True, _digest(j.SaveBinary()))


def cap_memory(extra):
    """Caps the process's address space at `extra` bytes past what it has mapped now, so
    that an input that makes a reader ask for gigabytes costs at most that here (it shows
    in the rows all the same) and the probe's processes cannot exhaust the machine."""
    import resource
    with open("/proc/self/status") as f:
        mapped = next(int(line.split()[1]) for line in f if line.startswith("VmSize:")) * 1024
    resource.setrlimit(resource.RLIMIT_AS, (mapped + extra, mapped + extra))


def set_demo_limits():
    import pictora
    pictora.set_limits(max_pixels=operations.MAX_PIXELS, max_bitmap_bytes=MAX_BITMAP_BYTES)


def worker(list_file, out_file):
    """Child mode: the outputs of every file listed, one JSON line each."""
    set_demo_limits()
    cap_memory(2 << 30)
    with open(list_file) as f:
        paths = f.read().split("\n")
    with open(out_file, "w") as out:
        for path in filter(None, paths):
            out.write(json.dumps([path, outputs(path)]) + "\n")
            out.flush()


STOP_KB = 256 * 1024  # a child past this much resident memory is stopped there


def _resident_kb(pid):
    try:
        with open(f"/proc/{pid}/statm") as f:
            return int(f.read().split()[1]) * (os.sysconf("SC_PAGE_SIZE") // 1024)
    except (OSError, IndexError, ValueError):
        return 0


def cost_worker(list_file, out_file):
    """Child mode: each file in a process of its own (forked after the import), its peak
    resident memory and that of a process that reads nothing. A process that grows past
    STOP_KB is stopped (its peak then shows as at least that)."""
    import signal
    import pictora  # noqa: F401
    set_demo_limits()

    def run(path):
        start = time.monotonic()
        pid = os.fork()
        if pid == 0:
            try:
                cap_memory(4 << 30)
                if path is not None:
                    outputs(path)
            finally:
                os._exit(0)
        stopped = False
        while True:
            done, status, usage = os.wait4(pid, os.WNOHANG)
            if done:
                break
            if not stopped and _resident_kb(pid) > STOP_KB:
                os.kill(pid, signal.SIGKILL)
                stopped = True
            time.sleep(0.002)
        peak = max(usage.ru_maxrss, STOP_KB if stopped else 0)
        return peak, (0 if stopped else status), time.monotonic() - start, stopped

    idle = min(run(None)[0] for _ in range(3))
    with open(list_file) as f:
        paths = [p for p in f.read().split("\n") if p]
    with open(out_file, "w") as out:
        for path in paths:
            peak, status, seconds, stopped = run(path)
            out.write(json.dumps([path, peak, peak - idle, status, seconds, stopped]) + "\n")
            out.flush()


# -- the rows -------------------------------------------------------------------------------

def _run_shard(mode, paths, out_file, env):
    """Runs `mode` over `paths` in a child; a child that dies is started again after the
    file it died on, which is recorded with the child's status. {path: record}."""
    records = {}
    remaining = list(paths)
    while remaining:
        list_file = out_file + ".list"
        with open(list_file, "w") as f:
            f.write("\n".join(remaining))
        # The codecs' own complaints go to a log beside the results, not to the rows.
        with open(out_file + ".stderr", "a") as log:
            done = subprocess.run([sys.executable, os.path.abspath(__file__), "--" + mode,
                                   list_file, out_file], env=env, stderr=log)
        with open(out_file) as f:
            for line in f:
                record = json.loads(line)
                records[record[0]] = record[1:]
        remaining = [p for p in remaining if p not in records]
        if done.returncode == 0 or not remaining:
            break
        records[remaining.pop(0)] = ["died", done.returncode]
    return records


def run_shards(mode, mutants, folder, jobs, env_extra=None):
    """Runs `mode` over the mutants in `jobs` child processes at once; {path: record}."""
    import concurrent.futures
    env = dict(os.environ, **(env_extra or {}))
    tag = (env_extra or {}).get("MALLOC_PERTURB_", "plain")
    records = {}
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        futures = [pool.submit(_run_shard, mode, [m[0] for m in mutants[i::jobs]],
                               os.path.join(folder, f"{mode}-{tag}-{i}.out"), env)
                   for i in range(jobs)]
        for future in futures:
            records.update(future.result())
    return records


def djpeg_verdict(path):
    """'corrupt' when djpeg fails or warns of damage; 'no end marker' when its only word is
    that the file ended early (the data complete); 'clean' otherwise."""
    # At trace level 3 djpeg prints every warning, not only the first.
    done = subprocess.run(["djpeg", "-v", "-v", "-v", "-outfile", os.devnull, path],
                          capture_output=True, text=True, errors="replace")
    lines = [line for line in done.stderr.splitlines() if line.strip()]
    damage = [line for line in lines if "Corrupt JPEG data" in line or "Invalid SOS" in line
              or "Inconsistent progression" in line or "Premature end" in line]
    if done.returncode == 1:
        return "corrupt", damage + lines[-1:]
    if damage == ["Premature end of JPEG file"]:
        return "no end marker", damage
    return ("corrupt" if damage else "clean"), damage


def accepted(record):
    return record["full"].startswith("bytes:")


def row(number, title, failures, detail):
    verdict = "PASS" if not failures else f"FAIL ({len(failures)})"
    print(f"{number}. {title}: {verdict}; {detail}")
    for line in failures[:20]:
        print(f"     {line}")
    sys.stdout.flush()
    return not failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--mutants", type=int, default=200, help="mutants per format but JPEG")
    parser.add_argument("--jpeg", type=int, default=1000, help="JPEG mutants")
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    parser.add_argument("--seed", type=int, default=30)
    parser.add_argument("--keep", help="a folder to keep the mutants in")
    parser.add_argument("--worker", nargs=2, help=argparse.SUPPRESS)
    parser.add_argument("--cost", nargs=2, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.worker:
        return worker(*args.worker)
    if args.cost:
        return cost_worker(*args.cost)

    folder = args.keep or tempfile.mkdtemp(prefix="pictora-probe-")
    os.makedirs(folder, exist_ok=True)
    try:
        return probe(args, folder)
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)


def _where(m):
    return f"{m[0]} ({m[2]}, {m[3]})"


def perturb_row(mutants, folder, jobs):
    """Row 1; the first run's outputs {path: outputs} for the other rows, and its verdict."""
    runs = [run_shards("worker", mutants, folder, jobs, {"MALLOC_PERTURB_": str(int(p, 16))})
            for p in PATTERNS]
    failures, differing = [], set()
    for m in mutants:
        first, second = runs[0].get(m[0]), runs[1].get(m[0])
        if first is None or second is None or "died" in (first[0], second[0]):
            failures.append(f"{_where(m)}: no outputs ({first}, {second})")
        elif first != second:
            keys = [k for k in first[0] if first[0][k] != second[0].get(k)]
            failures.append(f"{_where(m)}: {', '.join(keys)} differ")
            differing.add(m[1])
    results = {path: record[0] for path, record in runs[0].items() if record[0] != "died"}
    decoded = sum(1 for r in results.values() if accepted(r))
    ok = row(1, "outputs under MALLOC_PERTURB_ " + " and ".join(PATTERNS), failures,
             f"{len(mutants)} mutants, {decoded} decoded at full size; formats whose"
             f" outputs differ: {', '.join(sorted(differing)) or 'none'}")
    return results, ok


def djpeg_row(mutants, results):
    jpegs = [m for m in mutants if m[1] == "jpeg"]
    counts, wrong, stricter = {}, [], 0
    for m in jpegs:
        verdict, lines = djpeg_verdict(m[0])
        counts[verdict] = counts.get(verdict, 0) + 1
        record = results.get(m[0])
        if record is None:
            continue
        if verdict == "corrupt" and (accepted(record) or record["thumb"].startswith("bytes:")):
            wrong.append(f"{_where(m)}: djpeg says {'; '.join(lines)[:120]}")
        elif verdict != "corrupt" and not accepted(record):
            stricter += 1
    return row(2, "JPEG mutants against djpeg", wrong,
               f"{len(jpegs)} mutants; djpeg: " + ", ".join(f"{k} {v}" for k, v in counts.items())
               + f"; refused here though djpeg decodes them: {stricter}")


def cimage_row(mutants, results):
    false_success = [f"{_where(m)}: Resize {results[m[0]]['full']}" for m in mutants
                     if m[0] in results and results[m[0]]["cimage"].startswith("(True")
                     and not accepted(results[m[0]])]
    copied = sum(1 for r in results.values() if r["cimage"].startswith("(True"))
    return row(3, "cImage.CopyStdPicture against Resize", false_success,
               f"{len(results)} mutants, {copied} copied")


def cost_row(mutants, folder, jobs):
    small = [m for m in mutants if os.path.getsize(m[0]) < 1 << 20]
    costs = run_shards("cost", small, folder, jobs)
    heavy, worst = [], {}
    for m in small:
        if m[0] not in costs or costs[m[0]][0] == "died":
            heavy.append(f"{m[0]}: no cost measured ({costs.get(m[0])})")
            continue
        peak, above, status, seconds, stopped = costs[m[0]]
        if above > COST_LIMIT_KB:
            heavy.append(f"{_where(m)}, {os.path.getsize(m[0])} bytes: "
                         + (f"stopped past {STOP_KB // 1024} MB" if stopped else
                            f"{above // 1024} MB above idle") + f" after {seconds:.1f} s")
        if status != 0:
            heavy.append(f"{_where(m)}: the process ended with status {status}")
        if m[1] not in worst or above > worst[m[1]][0]:
            worst[m[1]] = (above, os.path.basename(m[0]))
    return row(4, "cost of small inputs (peak RSS above an idle process, limit 64 MB)", heavy,
               f"{len(small)} inputs; the most per format: " + ", ".join(
                   f"{k} {v[0] / 1024:.1f} MB ({v[1]})" for k, v in sorted(worst.items())))


def probe(args, folder):
    started = time.monotonic()
    seeds = make_seeds(os.path.join(folder, "seeds"))
    rng = random.Random(args.seed)
    mutants = make_mutants(seeds, os.path.join(folder, "mutants"), args.mutants, args.jpeg, rng)
    by_format = {}
    for m in mutants:
        by_format[m[1]] = by_format.get(m[1], 0) + 1
    print(f"{len(mutants)} mutants of {sum(len(v) for v in seeds.values())} seed pictures: "
          + ", ".join(f"{k} {v}" for k, v in by_format.items()) + f"; {args.jobs} processes;"
          f" limits max_pixels={operations.MAX_PIXELS} max_bitmap_bytes={MAX_BITMAP_BYTES}")
    results, ok = perturb_row(mutants, folder, args.jobs)
    ok &= djpeg_row(mutants, results)
    ok &= cimage_row(mutants, results)
    ok &= cost_row(mutants, folder, args.jobs)
    print(f"done in {time.monotonic() - started:.0f} s")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
