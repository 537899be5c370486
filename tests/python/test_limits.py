"""The process-wide resource limits as a host program lowers them."""

import subprocess

import pytest
from PIL import Image

import pictora

DEFAULTS = {"max_pixels": 256_000_000, "max_bitmap_bytes": 1 << 30, "max_scans": 100}
NO_PICTURE = "装载文件失败,请检查原文件的合法性!"


@pytest.fixture
def limits():
    """Puts the defaults back after the test, whatever it lowered."""
    yield
    pictora.set_limits(**DEFAULTS)


def test_limits_are_lowered_and_set_back_never_raised(limits):
    assert pictora.get_limits() == DEFAULTS
    pictora.set_limits(max_scans=10)
    assert pictora.get_limits() == {**DEFAULTS, "max_scans": 10}
    for bad in ({"max_pixels": DEFAULTS["max_pixels"] + 1}, {"max_bitmap_bytes": 0},
                {"max_scans": 101}, {"max_pixels": -5}):
        with pytest.raises(ValueError):
            pictora.set_limits(**bad)
        assert pictora.get_limits() == {**DEFAULTS, "max_scans": 10}
    pictora.set_limits(**DEFAULTS)
    assert pictora.get_limits() == DEFAULTS


def test_size_comes_from_the_header_whatever_the_pixel_limit(limits, tmp_path):
    # 32 MB of pixels in a file of a few tens of kilobytes.
    path = tmp_path / "huge.png"
    Image.new("1", (16000, 16000)).save(path)
    assert path.stat().st_size < 100_000
    pictora.set_limits(max_pixels=1)
    r = pictora.CreateObject("Pictora.Resize")
    r.LoadSoucePic(str(path))
    w, h = pictora.ByRef(), pictora.ByRef()
    assert r.GetSourceInfo(w, h) == 1
    assert (w.value, h.value) == (16000, 16000)
    # The pixels are over the limit: no picture, for the method that needs them.
    assert r.OutputBinary(100, 100, 0) is None
    assert r.ErrorInfo() == NO_PICTURE


@pytest.mark.parametrize("fmt", ["JPEG", "PNG", "BMP", "GIF", "WEBP", "ICO", "HEIC"])
def test_every_format_answers_its_size_over_the_pixel_limit(limits, tmp_path, fmt):
    path = tmp_path / f"picture.{fmt.lower()}"
    picture = Image.linear_gradient("L").resize((120, 80)).convert("RGB")
    if fmt == "HEIC":
        picture.save(tmp_path / "picture.png")
        subprocess.run(["heif-enc", "-q", "60", "-o", str(path), str(tmp_path / "picture.png")],
                       check=True, capture_output=True, timeout=120)
    else:
        picture.save(path, fmt, **({"sizes": [(120, 80)]} if fmt == "ICO" else {}))
    pictora.set_limits(max_pixels=100)
    r = pictora.CreateObject("Pictora.Resize")
    r.LoadSoucePic(str(path))
    w, h = pictora.ByRef(), pictora.ByRef()
    assert r.GetSourceInfo(w, h) == 1, r.ErrorInfo()
    assert (w.value, h.value) == (120, 80)
    assert r.OutputBinary(10, 10, 0) is None
    assert r.ErrorInfo() == NO_PICTURE


def test_a_bitmap_over_the_limit_is_failure_7(limits, make_picture):
    r = pictora.CreateObject("Pictora.Resize")
    r.LoadSoucePic(make_picture(40, 30))
    pictora.set_limits(max_bitmap_bytes=64 << 20)
    assert r.OutputBinary(18000, 18000, 0) == 0
    assert r.ErrorInfo() == "7:内存溢出"
    assert isinstance(r.OutputBinary(4000, 3000, 0), bytes)
