#!/usr/bin/env python3
"""Draws the demo's bundled sample pictures with the standard library alone.

The pictures are made here rather than shipped, so the repository holds no binary
pictures: a landscape PNG, a portrait BMP, a watermark BMP on a white key colour with
its grey mask, and a round badge PNG with its own transparency.

    python3 demo/make_samples.py OUTPUT_FOLDER
"""
import math
import os
import struct
import sys
import threading
import zlib

# name shown on the page -> (file name, what it is for)
SAMPLES = {
    "harbour": ("harbour.png", "source"),
    "tower": ("tower.bmp", "source"),
    "logo": ("logo.bmp", "mark"),
    "logo-mask": ("logo-mask.bmp", "mask"),
    "badge": ("badge.png", "png"),
}


def write_png(path, width, height, rows, alpha=False):
    """rows: one bytes object per row, RGB or RGBA, top row first."""
    raw = b"".join(b"\x00" + row for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    _write(path, data)


def write_bmp(path, width, height, rows):
    """rows: one RGB bytes object per row, top row first; written as a 24-bit BMP."""
    stride = (3 * width + 3) & ~3
    pad = b"\x00" * (stride - 3 * width)
    body = bytearray()
    for row in reversed(rows):  # BMP rows run from the bottom up
        bgr = bytearray(row)
        bgr[0::3], bgr[2::3] = row[2::3], row[0::3]
        body += bgr + pad
    header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 3780, 3780, 0, 0)
    _write(path, header + info + bytes(body))


def _write(path, data):
    # Written beside the target and moved into place, so a reader never sees half a file;
    # the temporary name is the writer's own, as requests may draw the same file at once.
    tmp = f"{path}.{os.getpid()}.{threading.get_ident()}.part"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def _mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def _draw(width, height, pixel):
    """(width, height, rows) of the picture whose pixel (x, y) is pixel(x, y)."""
    rows = [bytes(v for x in range(width) for v in pixel(x, y)) for y in range(height)]
    return width, height, rows


def harbour(width=800, height=600):
    """Sky, sun, hills and a sea with waves: smooth areas and fine detail to scale."""
    horizon = int(height * 0.62)
    sun_x, sun_y, sun_r = width * 0.72, height * 0.28, height * 0.09
    hills = [horizon - 60 - 40 * math.sin(x / 90.0) - 25 * math.sin(x / 37.0 + 1)
             for x in range(0, width, 8)]

    def pixel(x, y):
        if y >= horizon:
            depth = (y - horizon) / (height - horizon)
            c = _mix((30, 90, 140), (10, 35, 70), depth)
            wave = math.sin(x / (6 + 20 * depth) + y * 0.9) * math.sin(y * 0.35)
            return _mix(c, (230, 240, 250), 0.6) if wave > 0.85 else c
        hill = hills[x // 8]
        if y > hill:
            return _mix((60, 110, 60), (25, 60, 35), min(1.0, (y - hill) / 120.0))
        c = _mix((40, 90, 170), (250, 190, 140), y / horizon)
        d = math.hypot(x - sun_x, y - sun_y)
        if d < sun_r:
            return (255, 236, 160)
        if d < sun_r * 2.2:
            return _mix((255, 220, 150), c, (d - sun_r) / (sun_r * 1.2))
        return c

    return _draw(width, height, pixel)


def tower(width=480, height=640):
    """A portrait picture: a striped tower on a checker floor under a hue band."""
    def pixel(x, y):
        if width * 0.38 < x < width * 0.62 and height * 0.2 < y <= height * 3 // 4:
            return (170, 40, 40) if (y // 24) % 2 else (235, 235, 225)
        if y < height // 8:
            return tuple(int(127.5 + 127.5 * math.cos(2 * math.pi * (x / width - k / 3)))
                         for k in range(3))
        if y > height * 3 // 4:
            return (200, 200, 200) if ((x // 40) + (y // 40)) % 2 else (70, 70, 90)
        return _mix((180, 210, 235), (240, 240, 250), (y - height / 8) / (height * 5 / 8))

    return _draw(width, height, pixel)


def logo(width=200, height=80):
    """A blue rounded bar with a white ring on pure white, the key colour to leave out.
    Its margins, corners and ring grow with its height (80 is the bundled size)."""
    k = height / 80

    def pixel(x, y):
        inside = (12 * k <= y < height - 12 * k and 12 * k <= x < width - 12 * k
                  and math.hypot(max(0, abs(x - width / 2) - (width / 2 - 40 * k)),
                                 max(0, abs(y - height / 2) - (height / 2 - 40 * k))) < 28 * k)
        if not inside:
            return (255, 255, 255)
        if abs(math.hypot(x - 40 * k, y - height / 2) - 18 * k) < 5 * k:
            return (250, 250, 250)  # near white, so it stays when white is left out
        return _mix((20, 70, 200), (0, 160, 220), x / width)

    return _draw(width, height, pixel)


def logo_mask(width=200, height=80):
    """A grey ramp, dark at the left: the watermark fades in from left to right."""
    return _draw(width, height, lambda x, y: (int(round(255 * x / (width - 1))),) * 3)


def badge(size=160):
    """An orange disc with a soft edge and a star cut out, in RGBA."""
    c = size / 2

    def pixel(x, y):
        d = math.hypot(x + 0.5 - c, y + 0.5 - c)
        a = max(0.0, min(1.0, (c - 4 - d) / 3))
        star = c * (0.32 + 0.14 * math.cos(5 * math.atan2(y + 0.5 - c, x + 0.5 - c)))
        if d < star:
            a *= 0.15
        return (240, 130, 20, int(round(255 * a)))

    return _draw(size, size, pixel)


MAKERS = {"harbour": harbour, "tower": tower, "logo": logo, "logo-mask": logo_mask,
          "badge": badge}


def _write_picture(path, width, height, rows):
    if path.endswith(".png"):
        write_png(path, width, height, rows, alpha=len(rows[0]) == 4 * width)
    else:
        write_bmp(path, width, height, rows)


def scaled(folder, name, width):
    """The path of the bundled watermark `name` (logo, logo-mask, badge) drawn `width`
    pixels wide (the logo and its mask keep their 5:2 shape, the badge is round), made in
    folder/scaled on first use and kept there."""
    file_name = SAMPLES[name][0]
    stem, ext = os.path.splitext(file_name)
    path = os.path.join(folder, "scaled", f"{stem}-{width}{ext}")
    if not os.path.exists(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        maker = MAKERS[name]
        _write_picture(path, *(maker(width) if name == "badge" else maker(width, width * 2 // 5)))
    return path


def make_all(folder):
    """Writes every sample into folder (made if missing) and returns {name: path}."""
    os.makedirs(folder, exist_ok=True)
    paths = {}
    for name, (file_name, _) in SAMPLES.items():
        path = os.path.join(folder, file_name)
        if not os.path.exists(path):
            _write_picture(path, *MAKERS[name]())
        paths[name] = path
    return paths


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    for name, path in make_all(sys.argv[1]).items():
        print(f"{name}: {path}")
