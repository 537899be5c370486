#!/usr/bin/env python3
"""Writes the benchmarks' photograph-like JPEG: smooth colour waves with grain, the same
pixels on every run, so that every tool of a comparison reads the same file.

    /usr/bin/python3 bench/make_photo.py WIDTH HEIGHT OUT.jpg
"""
import sys

import numpy as np
from PIL import Image


def main(width, height, path):
    h, w = int(height), int(width)
    y, x = np.mgrid[0:h, 0:w].astype(np.float32)
    u, v = x / w, y / h
    wave = 40 * np.sin(u * 23 + v * 7) + 25 * np.cos(v * 31 - u * 5)
    grain = np.random.default_rng(7).normal(0, 6, (h, w)).astype(np.float32)
    rgb = np.stack([60 + 140 * u + wave + grain, 200 - 120 * v + 0.5 * wave + grain,
                    90 + 80 * u * v - wave + grain], axis=-1)
    Image.fromarray(np.clip(rgb, 0, 255).astype(np.uint8)).save(path, quality=90)


if __name__ == "__main__":
    main(*sys.argv[1:])
