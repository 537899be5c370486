"""The folder command's pipeline options: formats, cover crops, trees, names."""

import os
import pickle

import pytest
from PIL import Image

import pictora
from pictora import thumbnail
from test_thumbnail_command import command, picture


def names(folder):
    return sorted(str(p.relative_to(folder)) for p in folder.rglob("*") if p.is_file())


@pytest.mark.parametrize("fmt, pil_format", [("webp", "WEBP"), ("avif", None), ("png", "PNG")])
def test_formats_are_the_pipeline_thumbnails(tmp_path, fmt, pil_format):
    src = picture(tmp_path / "a.jpg", 300, 200)
    out = tmp_path / "out"
    result = command(src, "-o", out, "-s", "120x120", "--format", fmt, "--jobs", 2)
    assert result.returncode == 0, result.stderr
    data = (out / f"a.{fmt}").read_bytes()
    options = thumbnail.Options(thumbnail.Size(120, 120), None, fmt)
    assert data == thumbnail.thumbnail_bytes(str(src), options)
    assert data == pictora.open(src).thumbnail(120, 120).tobytes(fmt)
    assert pictora.open(data).size == (120, 80)
    if pil_format:
        assert Image.open(out / f"a.{fmt}").format == pil_format
    # The options go to other processes as they are.
    assert pickle.loads(pickle.dumps(options)).format == fmt


def test_the_default_is_the_component_jpeg(tmp_path):
    src = picture(tmp_path / "a.png", 300, 200, "PNG")
    out = tmp_path / "out"
    assert command(src, "-o", out, "-s", "100").returncode == 0
    r = pictora.CreateObject("Pictora.Resize")
    r.LoadSoucePic(str(src))
    r.OutputSpic(str(tmp_path / "direct.jpg"), 100, 0, 1)
    assert (out / "a.jpg").read_bytes() == (tmp_path / "direct.jpg").read_bytes()
    options = thumbnail.Options(thumbnail.Size(100, None))
    assert thumbnail.thumbnail_bytes(str(src), options) == (out / "a.jpg").read_bytes()
    assert thumbnail.thumbnail_bytes(src.read_bytes(), options) == (out / "a.jpg").read_bytes()


def test_cover_fills_the_box_and_attention_finds_the_detail(tmp_path):
    src = tmp_path / "wide.png"
    image = Image.new("RGB", (400, 100), (128, 128, 128))
    image.paste(Image.effect_noise((40, 40), 90).convert("RGB"), (330, 30))
    image.save(src)
    out = tmp_path / "out"
    assert command(src, "-o", out, "-s", "100x100", "--fit", "cover", "--crop", "attention",
                   "--format", "png").returncode == 0
    thumb = Image.open(out / "wide.png")
    assert thumb.size == (100, 100)
    assert thumb.crop((0, 0, 100, 100)).getextrema()[0] != (128, 128)  # the noise is in it
    for args, message in ((("-s", "100", "--fit", "cover"), "--fit cover needs a WxH size"),
                          (("-s", "100", "--crop", "attention"), "--crop applies to --fit cover"),
                          (("-s", "100", "--format", "png", "--quality", "5"), "--quality does not apply"),
                          (("-s", "100", "--name", "{nope}.{ext}"), "--name"),
                          (("-s", "100", "--name", "a/{stem}.{ext}"), "a file name, not a path"),
                          (("-s", "100", "--name", "{stem}_{width}.{ext}", "--skip-existing"), "--skip-existing")):
        result = command(src, "-o", out, *args)
        assert result.returncode == 2 and message in result.stderr, result.stderr


def test_recursive_keeps_the_tree_and_skips_hidden_entries_and_folder_links(tmp_path):
    src = tmp_path / "src"
    for rel in ("top.jpg", "sub/a.jpg", "sub/deeper/b.png", "sub/.hidden.jpg", ".secret/c.jpg"):
        (src / rel).parent.mkdir(parents=True, exist_ok=True)
        picture(src / rel, 60, 40)
    outside = tmp_path / "outside"
    outside.mkdir()
    picture(outside / "linked.jpg", 60, 40)
    os.symlink(outside, src / "link")
    out = tmp_path / "out"
    result = command(src, "-o", out, "-s", "30", "--recursive", "--format", "webp")
    assert result.returncode == 0, result.stderr
    assert names(out) == ["sub/a.webp", "sub/deeper/b.webp", "top.webp"]
    flat = tmp_path / "flat"
    assert command(src, "-o", flat, "-s", "30").returncode == 0
    assert names(flat) == ["top.jpg"]
    # A resumed run leaves what is there alone.
    (out / "sub" / "a.webp").write_bytes(b"kept")
    (out / "top.webp").unlink()
    result = command(src, "-o", out, "-s", "30", "--recursive", "--format", "webp", "--skip-existing")
    assert "2 skipped" in result.stderr and (out / "sub" / "a.webp").read_bytes() == b"kept"
    assert (out / "top.webp").exists()


@pytest.mark.parametrize("fmt", ["jpeg", "webp"])
def test_names_from_the_template(tmp_path, fmt):
    src = tmp_path / "src"
    src.mkdir()
    picture(src / "a.jpg", 300, 200)
    picture(src / "b.jpg", 200, 300)
    out = tmp_path / "out"
    result = command(src, "-o", out, "-s", "90x90", "--format", fmt, "--name", "{stem}_{width}x{height}.{ext}")
    assert result.returncode == 0, result.stderr
    ext = "jpg" if fmt == "jpeg" else fmt
    assert names(out) == [f"a_90x60.{ext}", f"b_60x90.{ext}"]
    result = command(src, "-o", tmp_path / "clash", "-s", "90", "--name", "thumb.{ext}")
    assert result.returncode == 1 and "is the thumbnail of" in result.stderr
    assert names(tmp_path / "clash") == ["thumb.jpg"]
