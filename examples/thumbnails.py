#!/usr/bin/env python3
"""Makes a JPEG thumbnail, 200 pixels wide, of every picture in a folder (phone photos in
HEIC or AVIF too, turned upright and in sRGB).

    PYTHONPATH=build/python /usr/bin/python3 examples/thumbnails.py PICTURES THUMBNAILS

The package's folder command does the same with worker processes, a progress bar and a
list of failures: python3 -m pictora.thumbnail PICTURES -o THUMBNAILS -s 200
"""
import os
import sys

import pictora

PICTURES = (".jpg", ".jpeg", ".png", ".gif", ".bmp", ".webp", ".heic", ".heif", ".avif", ".ico", ".cur", ".wmf", ".emf")


def main(source_dir, target_dir):
    # Pictures come from anywhere: no one of more than 50 million pixels is decoded (it
    # then reports that there is no picture), and no bitmap of more than 512 MiB is made.
    pictora.set_limits(max_pixels=50_000_000, max_bitmap_bytes=512 << 20)
    os.makedirs(target_dir, exist_ok=True)
    for entry in sorted(os.scandir(source_dir), key=lambda e: e.name):
        stem, ext = os.path.splitext(entry.name)
        if not entry.is_file() or ext.lower() not in PICTURES:
            continue
        target = os.path.join(target_dir, stem + "-200.jpg")
        # One object per picture: its error text then speaks of this picture only.
        r = pictora.CreateObject("Pictora.Resize")
        r.Quality = 85
        r.LoadSoucePic(entry.path)  # a name that is not UTF-8 works too
        # Sizing rule 1: the width is given, the height follows the picture's proportions.
        if r.OutputSpic(target, 200, 0, 1) == 1:
            print(f"{entry.name} -> {target}")
        else:
            print(f"{entry.name}: {r.ErrorInfo()}", file=sys.stderr)
        r.Free()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    main(sys.argv[1], sys.argv[2])
