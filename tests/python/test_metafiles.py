"""WMF and EMF pictures through the objects a page script uses, and the folder command."""
import io
import os
import pathlib
import struct
import subprocess
import sys

from PIL import Image

import pictora

ORANGE = (0xF0, 0x70, 0x30)  # the ellipse's colour, as R, G, B


def emf_file(width=240, height=144):
    """An EMF of width x height pixels at 96 dpi: an orange ellipse with no outline."""
    colorref = ORANGE[0] | ORANGE[1] << 8 | ORANGE[2] << 16
    records = [
        struct.pack("<IIIIII", 39, 24, 1, 0, colorref, 0),  # CREATEBRUSHINDIRECT 1
        struct.pack("<III", 37, 12, 1),  # SELECTOBJECT 1
        struct.pack("<III", 37, 12, 0x80000008),  # SELECTOBJECT the null pen
        struct.pack("<II4i", 42, 24, 20, 20, width - 20, height - 20),  # ELLIPSE
        struct.pack("<IIIII", 14, 20, 0, 16, 20),  # EOF
    ]
    total = 88 + sum(map(len, records))
    header = struct.pack("<II4i4iIIIIHHIII2i2i", 1, 88, 0, 0, width - 1, height - 1,
                         0, 0, width * 2540 // 96, height * 2540 // 96, 0x464D4520, 0x10000,
                         total, len(records) + 1, 2, 0, 0, 0, 0, 960, 960, 254, 254)
    return header + b"".join(records)


def wmf_file(twips_wide=2880, twips_high=1440):
    """A placeable WMF at 1440 units an inch: an orange rectangle over the left half."""
    def record(function, *words):
        return struct.pack("<IH", 3 + len(words), function) + struct.pack(f"<{len(words)}H", *words)
    colorref = ORANGE[0] | ORANGE[1] << 8 | ORANGE[2] << 16
    body = b"".join([
        record(0x020B, 0, 0),  # SETWINDOWORG
        record(0x020C, twips_high, twips_wide),  # SETWINDOWEXT
        record(0x02FC, 0, colorref & 0xFFFF, colorref >> 16, 0),  # CREATEBRUSHINDIRECT
        record(0x012D, 0),  # SELECTOBJECT
        record(0x02FA, 5, 0, 0, 0, 0),  # CREATEPENINDIRECT: the null pen
        record(0x012D, 1),
        record(0x041B, twips_high, twips_wide // 2, 0, 0),  # RECTANGLE
        record(0x0000),  # EOF
    ])
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, twips_wide, twips_high, 1440, 0)
    checksum = 0
    for (word,) in struct.iter_unpack("<H", placeable):
        checksum ^= word
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, (18 + len(body)) // 2, 2, 7, 0)
    return placeable + struct.pack("<H", checksum) + header + body


def write(tmp_path, name, data):
    path = tmp_path / name
    path.write_bytes(data)
    return str(path)


def near(pixel, colour, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def test_picture_objects_are_metafiles_in_himetric(tmp_path):
    emf = pictora.LoadPicture(write(tmp_path, "chart.emf", emf_file()))
    assert (emf.Type, emf.Width, emf.Height) == (4, 6350, 3810)
    wmf = pictora.LoadPicture(write(tmp_path, "clip.wmf", wmf_file()))
    assert (wmf.Type, wmf.Width, wmf.Height) == (2, 5080, 2540)
    image = pictora.CreateObject("Pictora.cImage")
    bits = pictora.ByRef(0)
    assert image.CopyStdPicture(wmf, bits) is True
    assert (image.Width, image.Height, bits.value) == (192, 96, 24)


def test_a_metafile_source_gives_thumbnails_and_blur_bitmaps(tmp_path):
    path = write(tmp_path, "chart.emf", emf_file())
    r = pictora.CreateObject("Pictora.Resize")
    assert r.LoadSoucePic(path) is None
    w, h = pictora.ByRef(), pictora.ByRef()
    assert r.GetSourceInfo(w, h) == 1
    assert (w.value, h.value) == (240, 144)
    jpeg = Image.open(io.BytesIO(r.OutputBinary(120, 0, 1))).convert("RGB")
    assert jpeg.size == (120, 72)
    assert near(jpeg.getpixel((60, 36)), ORANGE) and near(jpeg.getpixel((2, 2)), (255, 255, 255))

    out = tmp_path / "blur.bmp"
    assert r.Test2(path, str(out), 0, 0, 0) == 0
    bitmap = Image.open(out).convert("RGB")
    assert bitmap.size == (240, 144)
    assert bitmap.getpixel((120, 72)) == ORANGE and bitmap.getpixel((1, 1)) == (255, 255, 255)


def test_a_metafile_that_draws_nothing_is_no_picture(tmp_path):
    data = emf_file()
    # The ellipse record becomes a comment: nothing is left that draws.
    at = data.index(struct.pack("<II", 42, 24))
    empty = data[:at] + struct.pack("<II", 70, 24) + data[at + 8:]
    r = pictora.CreateObject("Pictora.Resize")
    r.LoadSoucePic(write(tmp_path, "empty.emf", empty))
    assert r.GetSourceInfo(pictora.ByRef(), pictora.ByRef()) == 0
    assert r.OutputBinary(50, 0, 1) is None


def test_the_folder_command_takes_metafiles(tmp_path):
    src = tmp_path / "src"
    src.mkdir()
    (src / "chart.emf").write_bytes(emf_file())
    (src / "clip.wmf").write_bytes(wmf_file())
    built = pathlib.Path(pictora.__file__).parents[1]
    done = subprocess.run([sys.executable, "-m", "pictora.thumbnail", str(src), "-o",
                           str(tmp_path / "out"), "-s", "96"],
                          env={**os.environ, "PYTHONPATH": str(built)}, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert Image.open(tmp_path / "out" / "chart.jpg").size == (96, 58)
    assert Image.open(tmp_path / "out" / "clip.jpg").size == (96, 48)


def test_a_metafile_watermark_lands_on_a_photo(tmp_path, make_picture):
    r = pictora.CreateObject("Pictora.Resize")
    r.LoadSoucePic(make_picture(400, 300))
    r.LoadImgMarkPic(write(tmp_path, "logo.wmf", wmf_file()))  # 192 x 96, orange on the left
    target = tmp_path / "marked.jpg"
    assert r.AddImgMark(str(target), 10, 20, -1, 100) == 1, r.ErrorInfo()
    with Image.open(target) as marked:
        assert marked.size == (400, 300)
        assert near(marked.convert("RGB").getpixel((10 + 40, 20 + 48)), ORANGE, 24)
        assert near(marked.convert("RGB").getpixel((10 + 150, 20 + 48)), (255, 255, 255), 24)
