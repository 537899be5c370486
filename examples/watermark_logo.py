#!/usr/bin/env python3
"""Lays a logo into the bottom-right corner of a picture, its white background left out,
optionally faded in through a grey mask picture (white shows the logo, black hides it).

    PYTHONPATH=build/python /usr/bin/python3 examples/watermark_logo.py PICTURE LOGO OUT.jpg [MASK]

With the demo's samples (python3 demo/make_samples.py samples):

    ... examples/watermark_logo.py samples/harbour.png samples/logo.bmp out.jpg samples/logo-mask.bmp
"""
import sys

import pictora


def size_of(r):
    width, height = pictora.ByRef(), pictora.ByRef()
    if r.GetSourceInfo(width, height) != 1:
        sys.exit(r.ErrorInfo())
    return width.value, height.value


def main(source, logo, target, mask=""):
    logo_width, logo_height = size_of_logo(logo)
    r = pictora.CreateObject("Pictora.Resize")
    r.LoadSoucePic(source)
    width, height = size_of(r)
    r.LoadImgMarkPic(logo)
    r.Quality = 90
    ok = r.AddImgMark(
        target,
        width - logo_width - 16,  # lTop: the x of the logo's left edge (the names are swapped)
        height - logo_height - 16,  # lLeft: the y of its top edge
        0xFFFFFF,  # TransColor: pure white is left out (pixel order 0x00RRGGBB)
        70,  # nOpacity, percent
        mask)  # MaskFile: its blue channel weighs each logo pixel; "" for none
    if ok != 1:
        sys.exit(r.ErrorInfo())
    r.Free()
    print(f"{source} + {logo} -> {target}")


def size_of_logo(logo):
    r = pictora.CreateObject("Pictora.Resize")
    r.LoadSoucePic(logo)
    return size_of(r)


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__.strip().splitlines()[-5].strip())
    main(*sys.argv[1:])
