#!/usr/bin/env python3
"""Writes a line of text with a soft drop shadow into the bottom-left corner of a picture.

    PYTHONPATH=build/python /usr/bin/python3 examples/watermark_shadow.py PICTURE OUT.jpg [TEXT]
"""
import sys

import pictora


def main(source, target, text="© Pictora"):
    r = pictora.CreateObject("Pictora.Resize")
    r.LoadSoucePic(source)
    width, height = pictora.ByRef(), pictora.ByRef()
    if r.GetSourceInfo(width, height) != 1:
        sys.exit(r.ErrorInfo())
    r.Quality = 90
    r.TxtMarkFont = "DejaVu Sans"
    r.TxtMarkHeight = 6  # becomes a 24-pixel character height on this platform's screen
    ok = r.AddTxtMark(
        target, text,
        # TextColor, 0x00BBGGRR (red in the low byte). A near white: pure white 0xFFFFFF is
        # the blend's key colour, so only the anti-aliased edges of white glyphs would show.
        0xF4F4F4,
        height.value - 40,  # lTop: y of the text's top-left corner
        16,  # lLeft: x
        nTxtOpacity=85,
        nShadeColor=0x000000, nShadeOpacity=60,
        nShadeAngle=45,  # the shadow falls down and to the right
        nShadeDistance=3, nShadeBlur=2)
    if ok != 1:
        sys.exit(r.ErrorInfo())
    r.Free()
    print(f"{source} -> {target}")


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    main(*sys.argv[1:])
