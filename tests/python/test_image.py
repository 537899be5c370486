"""cImage and the blur methods driven as a page script drives them."""
import io

import pytest
from PIL import Image

import pictora


def test_a_picture_through_cimage_and_cjpeg_is_a_jpeg_of_the_picture(make_picture):
    path = make_picture(64, 48, "BMP")
    image = pictora.CreateObject("Pictora.cImage")
    bits = pictora.ByRef(0)
    assert image.CopyStdPicture(pictora.LoadPicture(path), bits) is True
    assert bits.value == 24
    assert (image.Width, image.Height, image.BitCount, image.BytesPerScanLine) == (64, 48, 24, 192)
    jpeg = pictora.CreateObject("Pictora.cJpeg")
    jpeg.Quality = 95
    jpeg.SetSamplingFrequencies(1, 1, 1, 1, 1, 1)
    jpeg.SampleHDC(image.hdc, image.Width, image.Height)
    decoded = Image.open(io.BytesIO(jpeg.SaveBinary())).convert("RGB")
    original = Image.open(path).convert("RGB")
    assert decoded.size == (64, 48)
    worst = max(abs(a - b) for p, q in zip(decoded.getdata(), original.getdata()) for a, b in zip(p, q))
    assert worst <= 12


def test_copies_are_new_objects_and_odd_angles_give_none(make_picture):
    image = pictora.CreateObject("Pictora.cImage")
    image.CopyStdPicture(pictora.LoadPicture(make_picture(30, 20, "BMP")))
    turned = image.Rotate(-90)
    assert (turned.Width, turned.Height) == (20, 30)
    assert image.Rotate(45) is None and image.Rotate(0) is None
    grey = image.Greyscale()
    assert grey.BitCount == 8 and grey.hdc != image.hdc
    assert image.Resample(lWidth=15, lHeight=10).Width == 15
    assert (image.Width, image.BitCount) == (30, 24)  # the copies leave it as it was
    canvas = pictora.CreateObject("Pictora.cImage")
    assert canvas.Create(40, 40, 24)
    image.PaintHDC(canvas.hdc, 5, 5)  # one object's hdc is a number another accepts
    assert canvas.Create(10, 10, 16) is False and canvas.hdc == 0 and canvas.DIBitsPtr == 0


def test_pixel_memory_is_a_token_not_an_address(make_picture):
    image = pictora.CreateObject("Pictora.cImage")
    assert image.DIBitsPtr == 0
    image.Create(8, 8, 24)
    token = image.DIBitsPtr
    assert token != 0 and -2**31 <= token < 2**31
    other = pictora.CreateObject("Pictora.cImage")
    other.Create(8, 8, 24)
    assert other.DIBitsPtr != token


def test_copy_std_picture_wants_a_picture(make_picture):
    image = pictora.CreateObject("Pictora.cImage")
    with pytest.raises(pictora.DispatchError) as raised:
        image.CopyStdPicture(None)
    assert raised.value.number == 91
    with pytest.raises(pictora.DispatchError) as raised:
        image.CopyStdPicture(pictora.CreateObject("Pictora.cImage"))
    assert raised.value.number == 438
    with pytest.raises(pictora.DispatchError) as raised:
        image.CopyStdPicture(5)
    assert raised.value.number == 13


def test_blur_methods_write_bitmaps_and_raise_their_failures(make_picture, tmp_path):
    source = make_picture(12, 9, "BMP")
    r = pictora.CreateObject("Pictora.Resize")
    out = tmp_path / "blur.bmp"
    assert r.Test2(source, str(out), 0, 0, 0) == 0
    assert list(Image.open(out).convert("RGB").getdata()) == list(Image.open(source).getdata())
    assert r.DebugInfo(source, str(out), 0x000080, 0, 3) == 0  # replaces the file
    assert set(Image.open(out).convert("RGB").getdata()) <= {(0, 0, 0), (255, 255, 255)}
    with pytest.raises(pictora.DispatchError) as raised:
        r.Test2(source, str(tmp_path / "never.bmp"), 0, 0, -1)
    assert raised.value.number == 11
    assert not (tmp_path / "never.bmp").exists()
    assert r.ErrorInfo() == ""
