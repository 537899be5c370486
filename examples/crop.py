#!/usr/bin/env python3
"""Cuts the largest centred square out of a picture, pixel for pixel.

    PYTHONPATH=build/python /usr/bin/python3 examples/crop.py PICTURE OUT.jpg
"""
import sys

import pictora


def main(source, target):
    r = pictora.CreateObject("Pictora.Resize")
    r.LoadSoucePic(source)
    width, height = pictora.ByRef(), pictora.ByRef()  # written back by GetSourceInfo
    if r.GetSourceInfo(width, height) != 1:
        sys.exit(r.ErrorInfo())
    side = min(width.value, height.value)
    left, top = (width.value - side) // 2, (height.value - side) // 2
    if r.CropImage(target, left, top, side, side) != 1:
        sys.exit(r.ErrorInfo())
    r.Free()
    print(f"{source}: {width.value} x {height.value} -> {target}: {side} x {side}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    main(*sys.argv[1:])
