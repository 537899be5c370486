"""AddImgMark and AddImgMarkByPng, driven as a page script drives them.

Sources are BMP files, which decode exactly, so the expected canvas can be computed here
pixel by pixel. It is then written as a BMP and put through OutputBinary at its own size
(a one-to-one copy onto the canvas, the same full-resolution sampling): the bytes of that
stream and of the watermark's JPEG file, their comments aside (the file and the byte array
carry different fixed comments), agree exactly when, and only when, every pixel does.
"""

import numpy as np
import pytest
from PIL import Image

import pictora

NO_SOURCE = "装载文件失败,请检查原文件的合法性!"
NO_MARK = "装载文件失败,请检查水印文件的合法性!"
RED = 0x00FF0000  # pixel-word order 0x00RRGGBB


def mix(d, s, a):
    """MixColor on RGB arrays: red and green truncated, blue rounded; 0 and 255 shortcuts."""
    d = d.astype(np.int64)
    s = s.astype(np.int64)
    a = np.broadcast_to(np.asarray(a, dtype=np.int64), d.shape[:2])[..., None]
    t = (255 - a) * d + a * s
    out = t // 255
    out[..., 2] = (t[..., 2] + 127) // 255
    out = np.where(a == 0, d, np.where(a == 255, s, out))
    return out.astype(np.uint8)


def words(rgb):
    rgb = rgb.astype(np.int64)
    return rgb[..., 0] << 16 | rgb[..., 1] << 8 | rgb[..., 2]


def save_bmp(path, rgb):
    Image.fromarray(rgb, "RGB").save(path, "BMP")
    return str(path)


def without_comments(stream):
    """The stream with its comment segments (FF FE) before the scans left out."""
    out, at = bytearray(stream[:2]), 2
    while stream[at:at + 2] != b"\xff\xda":
        length = int.from_bytes(stream[at + 2:at + 4], "big")
        if stream[at + 1] != 0xFE:
            out += stream[at:at + 2 + length]
        at += 2 + length
    return bytes(out + stream[at:])


def jpeg_of(tmp_path, rgb):
    """The stream the watermark methods must write for a canvas of these pixels."""
    r = pictora.CreateObject("Pictora.Resize")
    r.LoadSoucePic(save_bmp(tmp_path / "expected.bmp", rgb))
    stream = r.OutputBinary(rgb.shape[1], rgb.shape[0], 0)
    assert isinstance(stream, bytes)
    return without_comments(stream[:-2])  # OutputBinary adds two zero bytes after the stream


def stream_of(path):
    return without_comments(path.read_bytes())


def pattern(height, width, seed):
    return np.random.default_rng(seed).integers(0, 256, (height, width, 3), dtype=np.uint8)


def overlay(canvas, x, y, patch_height, patch_width):
    """Slices of the canvas and of a patch at (x, y) for the part that overlaps."""
    h, w = canvas.shape[:2]
    x0, y0 = max(x, 0), max(y, 0)
    x1, y1 = min(x + patch_width, w), min(y + patch_height, h)
    if x1 <= x0 or y1 <= y0:
        return None
    return (slice(y0, y1), slice(x0, x1)), (slice(y0 - y, y1 - y), slice(x0 - x, x1 - x))


@pytest.fixture
def pictures(tmp_path):
    source = pattern(40, 48, 1)
    mark = pattern(12, 16, 2)
    mark[2:5, 3:9] = (255, 0, 0)  # pure red, keyed out by RED
    # The mask is smaller than the watermark, and its blue byte is far from its brightness:
    # blue runs 0..255 while red and green stay dark or bright.
    mask = np.zeros((8, 10, 3), dtype=np.uint8)
    mask[..., 0] = 240
    mask[..., 1] = 15
    mask[..., 2] = (np.arange(80).reshape(8, 10) * 37 % 256).astype(np.uint8)
    mask[0, 0, 2], mask[0, 1, 2] = 0, 255
    paths = {name: save_bmp(tmp_path / f"{name}.bmp", rgb)
             for name, rgb in (("source", source), ("mark", mark), ("mask", mask))}
    return {"source": source, "mark": mark, "mask": mask, "paths": paths}


def expected_image_mark(p, top, left, key, opacity, masked):
    canvas = p["source"].copy()
    mark = p["mark"]
    at = overlay(canvas, top, left, *mark.shape[:2])  # x = lTop, y = lLeft
    if at is None:
        return canvas
    dst, src = at
    d, s = canvas[dst], mark[src]
    weight = round(opacity * 2.55)
    if masked:
        m = np.zeros(mark.shape[:2], dtype=np.uint8)  # uncovered watermark pixels: 0
        mh, mw = p["mask"].shape[:2]
        m[:mh, :mw] = p["mask"][..., 2][:mark.shape[0], :mark.shape[1]]
        s = mix(d, s, m[src])
    mixed = mix(d, s, weight)
    keep = (words(mark[src]) == (key & 0xFFFFFFFF))[..., None]
    canvas[dst] = np.where(keep, d, mixed)
    return canvas


IMAGE_CASES = [
    # name, lTop (x), lLeft (y), TransColor, nOpacity, masked
    ("opacity 100 replaces", 5, 9, -1, 100, False),
    ("opacity 0 leaves the source", 5, 9, -1, 0, False),
    ("red keyed out", 20, 3, RED, 60, False),
    ("x is lTop, y is lLeft", 30, 2, -1, 50, False),
    ("over the left edge", -6, 10, -1, 90, False),
    ("over the top edge", 10, -5, -1, 90, False),
    ("over the right edge", 40, 10, RED, 90, False),
    ("over the bottom edge", 10, 34, -1, 90, False),
    ("coloured mask smaller than the watermark", 12, 14, -1, 70, True),
    ("mask and key", 2, 25, RED, 100, True),
]


@pytest.mark.parametrize("name,top,left,key,opacity,masked", IMAGE_CASES,
                         ids=[c[0] for c in IMAGE_CASES])
def test_add_img_mark_writes_the_expected_canvas(tmp_path, pictures, name, top, left, key,
                                                 opacity, masked):
    r = pictora.CreateObject("Pictora.Resize")
    r.LoadSoucePic(pictures["paths"]["source"])
    r.LoadImgMarkPic(pictures["paths"]["mark"])
    target = tmp_path / "out.jpg"
    mask = pictures["paths"]["mask"] if masked else ""
    assert r.AddImgMark(str(target), top, left, key, opacity, mask) == 1, r.ErrorInfo()
    expected = expected_image_mark(pictures, top, left, key, opacity, masked)
    assert stream_of(target) == jpeg_of(tmp_path, expected)
    with Image.open(target) as written:
        assert written.size == (48, 40)


def cut_short_jpeg(tmp_path, name):
    """A JPEG whose header is whole but whose scan data stops halfway."""
    path = tmp_path / name
    Image.fromarray(pattern(64, 64, 9), "RGB").save(path, "JPEG", quality=90)
    data = path.read_bytes()
    path.write_bytes(data[:len(data) // 2])
    return str(path)


def test_add_img_mark_failures_write_nothing(tmp_path, pictures):
    not_a_picture = tmp_path / "mask.txt"
    not_a_picture.write_text("no picture here")
    cases = [
        ({"nOpacity": 101}, "6:"),
        ({"nOpacity": -1}, "6:"),
        ({"MaskFile": str(tmp_path / "missing.bmp")}, "91:"),
        ({"MaskFile": str(not_a_picture)}, "91:"),
        ({"MaskFile": cut_short_jpeg(tmp_path, "mask.jpg")}, "91:"),
    ]
    for change, prefix in cases:
        r = pictora.CreateObject("Pictora.Resize")
        r.LoadSoucePic(pictures["paths"]["source"])
        r.LoadImgMarkPic(pictures["paths"]["mark"])
        args = {"TargetFile": str(tmp_path / "out.jpg"), "lTop": 0, "lLeft": 0,
                "TransColor": -1, "nOpacity": 50, **change}
        assert r.AddImgMark(**args) == 0
        assert r.ErrorInfo().startswith(prefix), (change, r.ErrorInfo())
        assert not (tmp_path / "out.jpg").exists()


def test_add_img_mark_needs_both_pictures(tmp_path, pictures):
    target = tmp_path / "out.jpg"
    r = pictora.CreateObject("Pictora.Resize")
    r.LoadImgMarkPic(pictures["paths"]["mark"])
    assert r.AddImgMark(str(target), 0, 0, -1, 50) == 0
    assert r.ErrorInfo() == NO_SOURCE
    r.LoadSoucePic(pictures["paths"]["source"])
    for mark in (str(tmp_path / "missing.bmp"), cut_short_jpeg(tmp_path, "mark.jpg")):
        r.LoadImgMarkPic(mark)
        assert r.AddImgMark(str(target), 0, 0, -1, 50) == 0
        assert r.ErrorInfo() == NO_MARK
    r.LoadSoucePic(cut_short_jpeg(tmp_path, "source.jpg"))
    r.LoadImgMarkPic(pictures["paths"]["mark"])
    assert r.AddImgMark(str(target), 0, 0, -1, 50) == 0
    assert r.ErrorInfo() == NO_SOURCE
    assert r.AddImgMarkByPng(str(target), pictures["paths"]["mark"], 0, 0, 50) == 0
    assert r.ErrorInfo() == NO_SOURCE
    assert not target.exists()


def test_two_image_marks_in_a_row_carry_only_the_second(tmp_path, pictures):
    second = pattern(9, 7, 5)
    second_path = save_bmp(tmp_path / "second.bmp", second)
    r = pictora.CreateObject("Pictora.Resize")
    r.LoadSoucePic(pictures["paths"]["source"])
    r.LoadImgMarkPic(pictures["paths"]["mark"])
    target = tmp_path / "out.jpg"
    assert r.AddImgMark(str(target), 3, 3, -1, 100) == 1
    r.LoadImgMarkPic(second_path)
    assert r.AddImgMark(str(target), 30, 20, -1, 100) == 1
    expected = expected_image_mark({**pictures, "mark": second}, 30, 20, -1, 100, False)
    assert stream_of(target) == jpeg_of(tmp_path, expected)


def rgba_png(path, height, width, seed):
    rng = np.random.default_rng(seed)
    rgba = rng.integers(0, 256, (height, width, 4), dtype=np.uint8)
    rgba[0, :, 3] = 0
    rgba[1, :, 3] = 255
    rgba[2, :, 3] = 128
    Image.fromarray(rgba, "RGBA").save(path, "PNG")
    return str(path), rgba


def expected_png(source, rgba, x, y, opacity):
    canvas = source.copy()
    at = overlay(canvas, x, y, *rgba.shape[:2])
    if at is None:
        return canvas
    dst, src = at
    d = canvas[dst].astype(np.int64)
    s = rgba[src][..., :3].astype(np.int64)
    w = rgba[src][..., 3:].astype(np.int64) * opacity
    canvas[dst] = ((d * (25500 - w) + s * w + 12750) // 25500).astype(np.uint8)
    return canvas


PNG_PLACEMENTS = [("inside", 7, 4), ("left", -5, 9), ("top", 9, -4), ("right", 42, 9),
                  ("bottom", 9, 36), ("all four", -3, -3)]


@pytest.mark.parametrize("name,x,y", PNG_PLACEMENTS, ids=[p[0] for p in PNG_PLACEMENTS])
def test_png_mark_lands_through_its_alpha(tmp_path, pictures, name, x, y):
    png, rgba = rgba_png(tmp_path / "mark.png", 10, 12, 3)
    # The "all four" PNG is larger than the source, so it overhangs every edge.
    if name == "all four":
        png, rgba = rgba_png(tmp_path / "big.png", 46, 54, 4)
    r = pictora.CreateObject("Pictora.Resize")
    r.LoadSoucePic(pictures["paths"]["source"])
    target = tmp_path / "out.jpg"
    assert r.AddImgMarkByPng(str(target), png, x, y, 50) == 1, r.ErrorInfo()
    assert stream_of(target) == jpeg_of(tmp_path, expected_png(pictures["source"], rgba, x, y, 50))
    with Image.open(target) as written:
        assert written.size == (48, 40)


def test_png_alpha_128_at_opacity_50_gives_about_a_quarter(tmp_path):
    source = np.zeros((16, 16, 3), dtype=np.uint8)
    rgba = np.zeros((4, 4, 4), dtype=np.uint8)
    rgba[..., :3], rgba[..., 3] = 255, 128
    Image.fromarray(rgba, "RGBA").save(tmp_path / "white.png")
    r = pictora.CreateObject("Pictora.Resize")
    r.Quality = 100
    r.LoadSoucePic(save_bmp(tmp_path / "black.bmp", source))
    assert r.AddImgMarkByPng(str(tmp_path / "out.jpg"), str(tmp_path / "white.png"), 6, 6, 50) == 1
    with Image.open(tmp_path / "out.jpg") as written:
        pixels = np.asarray(written.convert("RGB"))
    assert abs(int(pixels[7, 7, 0]) - 64) <= 2   # 255 x 6400 / 25500 = 64.0
    assert pixels[0, 0].max() <= 2


def test_png_variants_the_picture_reader_takes(tmp_path, pictures):
    palette = Image.new("P", (6, 5))
    palette.putpalette([255, 0, 0, 0, 255, 0, 0, 0, 255] + [0] * (253 * 3))
    palette.putdata([(x + y) % 3 for y in range(5) for x in range(6)])
    palette.save(tmp_path / "palette.png", transparency=bytes([0, 128, 255]))
    grey = Image.fromarray(np.dstack([np.full((5, 6), 200, np.uint8),
                                      np.arange(30, dtype=np.uint8).reshape(5, 6) * 8]), "LA")
    grey.save(tmp_path / "grey.png")
    rgba = {
        "palette.png": np.array([[[255, 0, 0, 0], [0, 255, 0, 128], [0, 0, 255, 255]][(x + y) % 3]
                                 for y in range(5) for x in range(6)], np.uint8).reshape(5, 6, 4),
        "grey.png": np.dstack([np.full((5, 6, 3), 200, np.uint8),
                               np.arange(30, dtype=np.uint8).reshape(5, 6) * 8]),
    }
    for name, pixels in rgba.items():
        r = pictora.CreateObject("Pictora.Resize")
        r.LoadSoucePic(pictures["paths"]["source"])
        target = tmp_path / "out.jpg"
        assert r.AddImgMarkByPng(str(target), str(tmp_path / name), 3, 2, 80) == 1, name
        expected = expected_png(pictures["source"], pixels, 3, 2, 80)
        assert stream_of(target) == jpeg_of(tmp_path, expected), name


def test_two_png_marks_in_a_row_carry_only_the_second(tmp_path, pictures):
    first, _ = rgba_png(tmp_path / "first.png", 10, 12, 5)
    second, rgba = rgba_png(tmp_path / "second.png", 8, 9, 6)
    r = pictora.CreateObject("Pictora.Resize")
    r.LoadSoucePic(pictures["paths"]["source"])
    target = tmp_path / "out.jpg"
    assert r.AddImgMarkByPng(str(target), first, 2, 2, 100) == 1
    assert r.AddImgMarkByPng(str(target), second, 30, 25, 100) == 1
    assert stream_of(target) == jpeg_of(tmp_path, expected_png(pictures["source"], rgba, 30, 25, 100))


def test_png_mark_failures_write_nothing(tmp_path, pictures):
    png, _ = rgba_png(tmp_path / "mark.png", 4, 4, 7)
    cases = [
        (str(tmp_path / "missing.png"), 50, "53:"),
        (pictures["paths"]["mark"], 50, "481:"),  # a BMP: a picture, but no PNG
        ("", 50, "52:"),
        (png, 101, "6:"),
        (png, -1, "6:"),
    ]
    for path, opacity, prefix in cases:
        r = pictora.CreateObject("Pictora.Resize")
        r.LoadSoucePic(pictures["paths"]["source"])
        assert r.AddImgMarkByPng(str(tmp_path / "out.jpg"), path, 0, 0, opacity) == 0
        assert r.ErrorInfo().startswith(prefix), (path, opacity, r.ErrorInfo())
        assert not (tmp_path / "out.jpg").exists()
    r = pictora.CreateObject("Pictora.Resize")
    assert r.AddImgMarkByPng(str(tmp_path / "out.jpg"), png, 0, 0, 50) == 0
    assert r.ErrorInfo() == NO_SOURCE


def test_png_mark_counts_against_the_pixel_limit(tmp_path):
    png, _ = rgba_png(tmp_path / "mark.png", 10, 12, 8)  # 120 pixels
    target = tmp_path / "out.jpg"
    r = pictora.CreateObject("Pictora.Resize")
    r.LoadSoucePic(save_bmp(tmp_path / "small.bmp", pattern(6, 8, 9)))  # 48 pixels
    limits = pictora.get_limits()
    try:
        pictora.set_limits(max_pixels=119)
        assert r.AddImgMarkByPng(str(target), png, 0, 0, 50) == 0
        assert r.ErrorInfo().startswith("481:")
        assert not target.exists()
        pictora.set_limits(max_pixels=120)
        assert r.AddImgMarkByPng(str(target), png, 0, 0, 50) == 1, r.ErrorInfo()
    finally:
        pictora.set_limits(**limits)
