#!/usr/bin/env python3
"""Encodes a picture with the cJpeg encoder directly, sampling a cImage bitmap.

Resize does all of this for you; this is the way in when you draw your own bitmaps.

    PYTHONPATH=build/python /usr/bin/python3 examples/cjpeg_from_cimage.py PICTURE OUT.jpg
"""
import os
import sys

import pictora


def main(source, target):
    picture = pictora.LoadPicture(source)
    image = pictora.CreateObject("Pictora.cImage")
    if not image.CopyStdPicture(picture, 24):  # a 24-bit copy in a drawing context
        sys.exit(f"{source}: not a picture this platform reads")
    mirrored = image.Mirror(False)  # cImage makes new bitmaps: here a left-right mirror

    jpeg = pictora.CreateObject("Pictora.cJpeg")
    jpeg.Quality = 92  # set before sampling: the planes are quantised while sampled
    jpeg.Comment = "made with cJpeg"
    jpeg.SetSamplingFrequencies(1, 1, 1, 1, 1, 1)  # full-resolution colour
    jpeg.SampleHDC(mirrored.hdc, mirrored.Width, mirrored.Height)
    if os.path.exists(target):
        os.remove(target)  # SaveFile never replaces a file: it answers 2
    status = jpeg.SaveFile(target)
    if status != 0:
        sys.exit(f"SaveFile answered {status} (1: no file name, 2: the file exists)")
    stream = jpeg.SaveBinary()  # the same stream as bytes, for a page to send
    print(f"{source} -> {target} ({mirrored.Width} x {mirrored.Height}, "
          f"{len(stream)} bytes in memory)")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    main(*sys.argv[1:])
