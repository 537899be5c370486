#!/usr/bin/env python3
"""Writes the benchmarks' photograph-like pictures: smooth colour waves with grain, the same
pixels on every run, so that every tool of a comparison reads the same file. The format
follows the file's ending.

    /usr/bin/python3 bench/make_photo.py WIDTH HEIGHT OUT.jpg
    /usr/bin/python3 bench/make_photo.py --folder COUNT DIR   (COUNT different 4000x3000 JPEGs)
"""
import multiprocessing
import os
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


def varied(folder, i):
    """The i-th of a folder of different 12-megapixel pictures: its waves drawn from seed i."""
    h, w = 3000, 4000
    y, x = np.mgrid[0:h, 0:w].astype(np.float32)
    u, v = x / w, y / h
    rng = np.random.default_rng(i)
    a, b, c = rng.uniform(3, 30, 3)
    wave = 40 * np.sin(u * a + v * b) + 25 * np.cos(v * c - u * 5)
    grain = rng.normal(0, 5, (h, w)).astype(np.float32)
    rgb = np.stack([60 + 140 * u + wave + grain, 200 - 120 * v + 0.5 * wave + grain,
                    90 + 80 * u * v - wave + grain], axis=-1)
    Image.fromarray(np.clip(rgb, 0, 255).astype(np.uint8)).save(f"{folder}/p{i:04}.jpg", quality=85)


def folder(path, count):
    """Fills path (made if missing) with count varied pictures, p0000.jpg on, in 8 processes."""
    os.makedirs(path, exist_ok=True)
    with multiprocessing.Pool(min(8, os.cpu_count())) as pool:
        pool.starmap(varied, [(path, i) for i in range(int(count))])


if __name__ == "__main__":
    if sys.argv[1] == "--folder":
        folder(sys.argv[3], sys.argv[2])
    else:
        main(*sys.argv[1:])
