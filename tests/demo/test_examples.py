"""The scripts in examples/ run as a newcomer would run them, on the generated samples."""
import os
import subprocess
import sys

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "demo"))
pytest.importorskip("pictora", reason="the pictora package is not built")
Image = pytest.importorskip("PIL.Image")

import make_samples  # noqa: E402


@pytest.fixture(scope="module")
def samples(tmp_path_factory):
    return make_samples.make_all(str(tmp_path_factory.mktemp("samples")))


def example(name, *args):
    """Runs examples/NAME with the built package."""
    env = {**os.environ, "PYTHONPATH": os.path.join(ROOT, "build", "python")}
    return subprocess.run([sys.executable, os.path.join(ROOT, "examples", name), *args],
                          capture_output=True, text=True, env=env, timeout=120)


def size_of(path):
    with Image.open(path) as im:
        assert im.format == "JPEG"
        return im.size


def test_thumbnails_of_a_folder_report_the_file_that_is_not_a_picture(samples, tmp_path):
    pictures = tmp_path / "in"
    pictures.mkdir()
    for name in ("harbour", "tower"):
        src = samples[name]
        (pictures / os.path.basename(src)).write_bytes(open(src, "rb").read())
    (pictures / "broken.png").write_text("not a picture")
    # The same landscape as a phone would store it (heif-enc writes HEIC from a PNG).
    subprocess.run(["heif-enc", "-q", "85", samples["harbour"], "-o", str(pictures / "phone.heic")],
                   check=True, capture_output=True)
    done = example("thumbnails.py", str(pictures), str(tmp_path / "out"))
    assert done.returncode == 0, done.stderr
    assert size_of(tmp_path / "out" / "harbour-200.jpg") == (200, 150)
    assert size_of(tmp_path / "out" / "phone-200.jpg") == (200, 150)
    assert size_of(tmp_path / "out" / "tower-200.jpg") == (200, 267)
    assert "broken.png: 装载文件失败" in done.stderr
    assert not (tmp_path / "out" / "broken-200.jpg").exists()


@pytest.mark.parametrize("name, expected", [
    ("crop.py", (600, 600)),
    ("watermark_shadow.py", (800, 600)),
    ("cjpeg_from_cimage.py", (800, 600)),
])
def test_single_picture_examples(samples, tmp_path, name, expected):
    target = tmp_path / "out.jpg"
    done = example(name, samples["harbour"], str(target))
    assert done.returncode == 0, done.stderr
    assert size_of(target) == expected


@pytest.mark.parametrize("mask", [False, True])
def test_logo_watermark_keeps_the_size_and_leaves_the_white_out(samples, tmp_path, mask):
    target = tmp_path / "out.jpg"
    args = [samples["harbour"], samples["logo"], str(target)]
    done = example("watermark_logo.py", *args, *([samples["logo-mask"]] if mask else []))
    assert done.returncode == 0, done.stderr
    assert size_of(target) == (800, 600)
    with Image.open(samples["harbour"]) as before, Image.open(target) as after:
        # Inside the logo's blue bar the picture turned bluer; outside it, nothing changed
        # beyond the JPEG's own error.
        bar = (800 - 200 - 16 + 150, 600 - 80 - 16 + 40)
        assert after.getpixel(bar)[2] > before.convert("RGB").getpixel(bar)[2] + 30
        corner = (800 - 200 - 16 + 2, 600 - 80 - 16 + 2)  # the logo's white background
        assert max(abs(a - b) for a, b in zip(after.getpixel(corner),
                                              before.convert("RGB").getpixel(corner))) < 12


def test_badge_watermark_keeps_the_size(samples, tmp_path):
    target = tmp_path / "out.jpg"
    done = example("watermark_badge.py", samples["harbour"], samples["badge"], str(target))
    assert done.returncode == 0, done.stderr
    assert size_of(target) == (800, 600)
    with Image.open(target) as after:
        r, g, b = after.getpixel((800 - 160 - 12 + 80 - 60, 12 + 80))  # on the orange disc
        assert r > 180 and b < 120


@pytest.mark.parametrize("ending, pil_format", [("webp", "WEBP"), ("jpg", "JPEG"), ("png", "PNG")])
def test_pipeline_example_writes_the_format_its_name_asks(samples, tmp_path, ending, pil_format):
    target = tmp_path / f"out.{ending}"
    done = example("pipeline.py", samples["harbour"], samples["badge"], str(target), "240")
    assert done.returncode == 0, done.stderr
    with Image.open(target) as im:
        assert im.format == pil_format and im.width == 240
    broken = tmp_path / "broken.png"
    broken.write_bytes(b"not a picture")
    done = example("pipeline.py", str(broken), samples["badge"], str(tmp_path / "x.webp"))
    assert done.returncode == 1 and "DecodeError" in done.stderr
