#!/usr/bin/env python3
"""Draws a PNG with its own transparency (a badge, a signature) into the top-right corner
of a picture at 80 % opacity.

    PYTHONPATH=build/python /usr/bin/python3 examples/watermark_badge.py PICTURE BADGE.png OUT.jpg

With the demo's samples (python3 demo/make_samples.py samples):

    ... examples/watermark_badge.py samples/harbour.png samples/badge.png out.jpg
"""
import sys

import pictora


def main(source, badge, target):
    r = pictora.CreateObject("Pictora.Resize")
    r.LoadSoucePic(source)
    width, height = pictora.ByRef(), pictora.ByRef()
    if r.GetSourceInfo(width, height) != 1:
        sys.exit(r.ErrorInfo())
    badge_width = pictora.LoadPicture(badge).Width * 96 // 2540  # HIMETRIC to pixels
    r.Quality = 90
    # x = lTop, y = lLeft as for AddImgMark; a missing or broken PNG fails with 53 or 481.
    if r.AddImgMarkByPng(target, badge, width.value - badge_width - 12, 12, 80) != 1:
        sys.exit(r.ErrorInfo())
    r.Free()
    print(f"{source} + {badge} -> {target}")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[-5].strip())
    main(*sys.argv[1:])
