"""pictora.open and the outputs of pictora.Image: sources, formats round-tripped through
their own reference decoders, metadata, errors and threads."""

import concurrent.futures
import io
import os
import pathlib
import shutil
import subprocess

import numpy as np
import pytest
from PIL import Image as PilImage

import pictora


def gradient(height, width, alpha=False):
    y, x = np.mgrid[0:height, 0:width]
    planes = [x * 255 // max(width - 1, 1), y * 255 // max(height - 1, 1), (x + y) % 256]
    if alpha:
        planes.append(255 - x * 200 // max(width - 1, 1))  # never 0: colours stay defined
    return np.stack(planes, axis=2).astype(np.uint8)


def pil_file(tmp_path, array, name, **options):
    path = tmp_path / name
    PilImage.fromarray(array).save(path, **options)
    return path


def psnr(a, b):
    mse = np.mean((a.astype(float) - b.astype(float)) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255 * 255 / mse)


def test_every_kind_of_source_opens_the_same_picture(tmp_path):
    path = pil_file(tmp_path, gradient(30, 40), "a.png")
    data = path.read_bytes()
    sources = [str(path), path, data, bytearray(data), memoryview(data), io.BytesIO(data)]
    images = [pictora.open(s) for s in sources]
    for img in images:
        assert (img.width, img.height, img.format, img.has_alpha, img.mode) == (40, 30, "png", False, "RGB")
        assert (np.asarray(img) == gradient(30, 40)).all()


def test_formats_sizes_and_alpha_come_from_the_header(tmp_path):
    rgb, rgba = gradient(24, 32), gradient(24, 32, alpha=True)
    png = pil_file(tmp_path, rgba, "alpha.png")
    cases = [
        (pil_file(tmp_path, rgb, "a.jpg"), "jpeg", False),
        (pil_file(tmp_path, rgb, "a.bmp"), "bmp", False),
        (png, "png", True),
        (pil_file(tmp_path, rgba, "a.webp", lossless=True), "webp", True),
        (pil_file(tmp_path, rgb[..., 0], "a.gif"), "gif", False),
        (pil_file(tmp_path, rgba, "a.ico", sizes=[(32, 24)]), "ico", True),
    ]
    avif = tmp_path / "a.avif"
    subprocess.run(["avifenc", "-s", "9", "--min", "0", "--max", "10", str(png), str(avif)], check=True, capture_output=True)
    heic = tmp_path / "a.heic"
    subprocess.run(["heif-enc", "-q", "90", "-o", str(heic), str(pil_file(tmp_path, rgb, "b.png"))],
                   check=True, capture_output=True)
    cases += [(avif, "avif", True), (heic, "heic", False)]
    for path, fmt, alpha in cases:
        img = pictora.open(path)
        assert (img.format, img.has_alpha, img.mode) == (fmt, alpha, "RGBA" if alpha else "RGB"), path
        assert np.asarray(img).shape[:2] == (img.height, img.width)
    # The alpha is kept through the pipeline: a PNG round trip gives back the same samples.
    back = PilImage.open(io.BytesIO(pictora.open(png).tobytes("png")))
    assert back.mode == "RGBA" and (np.asarray(back) == rgba).all()
    webp = pictora.open(tmp_path / "a.webp")
    assert (np.asarray(webp) == rgba).all()
    # AVIF codes its alpha plane losslessly by default: it comes back as it was, and the
    # colours close to it.
    back = np.asarray(pictora.open(avif)).astype(int)
    assert (back[..., 3] == rgba[..., 3]).all() and psnr(back[..., :3], rgba[..., :3]) > 30


def test_the_header_alone_is_read_until_an_operation_needs_pixels(tmp_path):
    noisy = np.random.default_rng(3).integers(0, 256, (120, 160, 3), dtype=np.uint8)
    data = pil_file(tmp_path, noisy, "a.jpg").read_bytes()
    cut = pictora.open(data[: len(data) * 3 // 4])
    assert (cut.width, cut.height, cut.format) == (160, 120, "jpeg")
    with pytest.raises(pictora.DecodeError):
        cut.resize(10, 10)


def run(command):
    return subprocess.run(command, check=True, capture_output=True)


def decoded_by(tool, data, tmp_path, suffix):
    """Decodes bytes with the format's reference decoder, back through PNG or PPM."""
    src = tmp_path / f"in.{suffix}"
    src.write_bytes(data)
    out = tmp_path / ("out.ppm" if tool == "djpeg" else "out.png")
    if tool == "djpeg":
        out.write_bytes(run(["djpeg", "-ppm", str(src)]).stdout)
    elif tool == "dwebp":
        run(["dwebp", str(src), "-o", str(out)])
    elif tool == "avifdec":
        run(["avifdec", str(src), str(out)])
    else:
        out.write_bytes(data)
    return np.asarray(PilImage.open(out).convert("RGBA" if "A" in PilImage.open(out).mode else "RGB"))


@pytest.mark.parametrize("fmt, tool, options, floor", [
    ("jpeg", "djpeg", {}, 30),
    ("jpeg", "djpeg", {"quality": 95}, 36),
    ("webp", "dwebp", {}, 30),
    ("webp", "dwebp", {"lossless": True}, 99),
    ("avif", "avifdec", {}, 28),
    ("avif", "avifdec", {"quality": 90}, 34),
    ("png", "pillow", {}, 99),
])
def test_each_format_round_trips_through_its_reference_decoder(tmp_path, fmt, tool, options, floor):
    a = gradient(48, 64)
    data = pictora.Image.from_array(a).tobytes(fmt, **options)
    back = decoded_by(tool, data, tmp_path, fmt)
    assert back.shape == a.shape and psnr(back, a) >= floor


def test_quality_changes_size_and_defaults_hold():
    img = pictora.Image.from_array(gradient(60, 80) ^ np.uint8(85))
    for fmt, default in (("jpeg", 75), ("webp", 80), ("avif", 50)):
        low, high = img.tobytes(fmt, quality=10), img.tobytes(fmt, quality=95)
        assert len(low) < len(high)
        assert img.tobytes(fmt) == img.tobytes(fmt, quality=default)
    data = img.tobytes("jpeg")
    assert data[:2] == b"\xff\xd8" and data[-2:] == b"\xff\xd9" and b"JPEG Encoder Class" not in data


def test_alpha_is_flattened_on_white_for_jpeg():
    clear = np.zeros((16, 16, 4), np.uint8)
    back = np.asarray(PilImage.open(io.BytesIO(pictora.Image.from_array(clear).tobytes("jpeg"))))
    assert back.min() >= 250


def test_strip_drops_exif_or_keeps_it_with_orientation_one(tmp_path):
    exif = PilImage.Exif()
    exif[274] = 6  # turned: shown 90 degrees clockwise
    exif[271] = "Pictora Camera"
    path = tmp_path / "turned.jpg"
    PilImage.fromarray(gradient(20, 30)).save(path, exif=exif.tobytes())
    img = pictora.open(path)
    assert img.size == (20, 30)
    for fmt in ("jpeg", "png", "webp"):
        stripped, kept = tmp_path / f"s.{fmt}", tmp_path / f"k.{fmt}"
        img.save(stripped)
        img.save(kept, strip=False)
        assert not PilImage.open(stripped).getexif()
        got = PilImage.open(kept).getexif()
        assert got[274] == 1 and got[271] == "Pictora Camera", fmt
    avif = img.tobytes("avif")
    assert b"Exif" not in avif


def test_save_to_paths_and_file_objects(tmp_path):
    img = pictora.Image.from_array(gradient(10, 12))
    img.save(tmp_path / "a.webp")
    assert (tmp_path / "a.webp").read_bytes() == img.tobytes("webp")
    img.save(str(tmp_path / "b.bin"), format="png", strip=True)
    assert (tmp_path / "b.bin").read_bytes() == img.tobytes("png")
    buffer = io.BytesIO()
    img.save(buffer, format="avif", quality=60)
    assert buffer.getvalue() == img.tobytes("avif", quality=60)
    (tmp_path / "a.webp").write_bytes(b"old")
    img.save(tmp_path / "a.webp")  # replaced whole
    assert (tmp_path / "a.webp").read_bytes() == img.tobytes("webp")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["a.webp", "b.bin"]


def test_numpy_sees_the_pixels_without_a_copy():
    img = pictora.Image.from_array(gradient(5, 7, alpha=True))
    a, b = np.asarray(img), np.asarray(img)
    assert a.shape == (5, 7, 4) and a.dtype == np.uint8
    assert a.ctypes.data == b.ctypes.data and not a.flags.writeable
    with pytest.raises(ValueError):
        a[0, 0, 0] = 1
    strided = gradient(10, 14)[::2, ::2]
    assert (np.asarray(pictora.Image.from_array(strided)) == strided).all()
    grey = np.arange(12, dtype=np.uint8).reshape(3, 4)
    assert (np.asarray(pictora.Image.from_array(grey))[..., 1] == grey).all()


def test_bad_files_and_bad_arguments_raise_clear_errors(tmp_path):
    img = pictora.Image.from_array(gradient(10, 12))
    cases = [
        (lambda: pictora.open(tmp_path / "missing.jpg"), FileNotFoundError),
        (lambda: pictora.open(tmp_path), IsADirectoryError),
        (lambda: pictora.open(b"not a picture at all"), pictora.DecodeError),
        (lambda: pictora.open(12), TypeError),
        (lambda: pictora.open(io.StringIO("text")), TypeError),
        (lambda: pictora.open(b"x", page=1), ValueError),
        (lambda: img.resize(0, 5), ValueError),
        (lambda: img.resize("5", 5), TypeError),
        (lambda: img.resize(5, 5, filter="cubic"), ValueError),
        (lambda: img.resize(5, 5, "box"), TypeError),
        (lambda: img.resize(5, 5, colour=1), TypeError),
        (lambda: img.resize(5), TypeError),
        (lambda: img.thumbnail(10, fit="cover"), ValueError),
        (lambda: img.crop(50, 50, 5, 5), ValueError),
        (lambda: img.rotate(float("nan")), ValueError),
        (lambda: img.rotate(10, background=(1, 2)), ValueError),
        (lambda: img.rotate(10, background=(1, 2, 300)), ValueError),
        (lambda: img.rotate(10, antialias=1), TypeError),
        (lambda: img.blur(-1), ValueError),
        (lambda: img.gaussian_blur(-0.5), ValueError),
        (lambda: img.text("a", opacity=101), ValueError),
        (lambda: img.text("a", size=0), ValueError),
        (lambda: img.text("a", x=3), ValueError),
        (lambda: img.text("a", anchor="middle"), ValueError),
        (lambda: img.text("a", shadow=(1, 1)), TypeError),
        (lambda: pictora.Shadow(opacity=-1), ValueError),
        (lambda: img.overlay("logo.png"), TypeError),
        (lambda: img.overlay(img, width=1.5), ValueError),
        (lambda: img.overlay(img, width=0), ValueError),
        (lambda: img.tobytes("gif"), ValueError),
        (lambda: img.tobytes("jpeg", lossless=True), ValueError),
        (lambda: img.tobytes("jpeg", quality=0), ValueError),
        (lambda: img.tobytes("webp", quality=101), ValueError),
        (lambda: img.tobytes("png", quality=50), ValueError),
        (lambda: img.save(tmp_path / "a.tiff"), ValueError),
        (lambda: img.save(tmp_path / "no" / "a.png"), FileNotFoundError),
        (lambda: img.save(io.BytesIO()), ValueError),
        (lambda: pictora.Image.from_array(np.zeros((4, 4, 2), np.uint8)), ValueError),
        (lambda: pictora.Image.from_array(np.zeros((4, 4, 3), np.float32)), TypeError),
    ]
    for call, error in cases:
        with pytest.raises(error):
            call()


def test_pictures_over_the_limits_raise_limit_error(tmp_path):
    path = pil_file(tmp_path, gradient(40, 40), "a.png")
    saved = pictora.get_limits()
    pictora.set_limits(max_pixels=1000)
    try:
        with pytest.raises(pictora.LimitError):
            pictora.open(path)
        with pytest.raises(pictora.LimitError):
            pictora.Image.from_array(np.zeros((40, 40, 3), np.uint8))
        small = pictora.Image.from_array(np.zeros((20, 20, 3), np.uint8))
        with pytest.raises(pictora.LimitError):
            small.resize(400, 400)
    finally:
        pictora.set_limits(**saved)


def test_threads_share_images_and_get_the_same_results(tmp_path):
    source = pictora.open(pil_file(tmp_path, gradient(300, 400), "a.jpg", quality=90))
    badge = pictora.Image.from_array(gradient(40, 40, alpha=True))

    def job(_):
        return (source.thumbnail(120).text("Pictora", size=14, shadow=pictora.Shadow())
                .overlay(badge, width=0.15, anchor="top-right", margin=4).tobytes("webp"))

    first = job(0)
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        assert set(pool.map(job, range(32))) == {first}


def test_docstrings_and_the_stub_come_from_the_table():
    table = {op["name"]: op for op in pictora._pictora.pipeline_table()}
    assert pictora.Image.thumbnail.__doc__.startswith(
        'thumbnail(self, width, height=None, *, fit="inside", crop="centre")')
    assert table["gaussian_blur"]["php_name"] == "gaussianBlur"
    assert table["tobytes"]["php_name"] == "toBytes"
    stub = (pathlib.Path(pictora.__file__).parent / "__init__.pyi").read_text()
    for name, op in table.items():
        if op["kind"] in ("image_op", "encode", "save"):
            assert f"    def {name}(self" in stub


def test_the_readme_pipeline_runs_in_python_and_php_with_the_same_bytes(tmp_path):
    root = pathlib.Path(__file__).resolve().parents[2]
    readme = (root / "README.md").read_text(encoding="utf-8")
    section = readme.split("## Pipelines", 1)[1]
    python = section.split("```python\n", 1)[1].split("```", 1)[0]
    php = section.split("```php\n", 1)[1].split("```", 1)[0]
    PilImage.fromarray(gradient(300, 400)).save(tmp_path / "photo.jpg", quality=90)
    PilImage.fromarray(gradient(64, 64, alpha=True)).save(tmp_path / "badge.png")
    cwd = os.getcwd()
    os.chdir(tmp_path)
    try:
        scope = {}
        exec(python, scope)
    finally:
        os.chdir(cwd)
    made = (tmp_path / "photo-480.webp").read_bytes()
    assert pictora.open(made).size == (480, 360)
    extension = pathlib.Path(pictora.__file__).resolve().parents[2] / "php" / "pictora.so"
    if not extension.exists() or not shutil.which("php"):
        pytest.skip("the PHP extension is not built")
    (tmp_path / "photo-480.webp").unlink()
    script = php + '\nfile_put_contents("jpeg.bin", $jpeg);\n'
    subprocess.run(["php", "-n", "-d", f"extension={extension}", "-r", script.replace("<?php", "", 1)],
                   cwd=tmp_path, check=True, capture_output=True)
    assert (tmp_path / "photo-480.webp").read_bytes() == made
    assert (tmp_path / "jpeg.bin").read_bytes() == scope["jpeg"]
