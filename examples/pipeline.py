#!/usr/bin/env python3
"""A thumbnail with a caption and a badge, made in memory with pictora.Image and written as
WebP (or any format its name's suffix names: .jpg, .webp, .avif, .png).

    PYTHONPATH=build/python /usr/bin/python3 examples/pipeline.py PICTURE BADGE OUT.webp [WIDTH]

With the demo's samples (python3 demo/make_samples.py samples):

    ... examples/pipeline.py samples/harbour.png samples/badge.png out.webp 480
"""
import sys

import pictora


def main(source, badge, target, width="480"):
    try:
        img = (pictora.open(source).thumbnail(int(width))
               .text("© Pictora", size=20, anchor="bottom-right", shadow=pictora.Shadow(blur=3))
               .overlay(pictora.open(badge), width=0.15, anchor="top-right", margin=16))
        # PNG is lossless and takes no quality; the other formats take 0 to 100.
        img.save(target, quality=None if target.lower().endswith(".png") else 80)
    except (pictora.DecodeError, pictora.LimitError, ValueError, OSError) as e:
        sys.exit(f"{type(e).__name__}: {e}")
    print(f"{source} + {badge} -> {target} ({img.width} x {img.height})")


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__.strip().splitlines()[-5].strip())
    main(*sys.argv[1:])
