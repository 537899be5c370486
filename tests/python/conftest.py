"""Fixtures for driving the component as a page script would."""

import logging

import pytest
from PIL import Image

import pictora


def is_bound(progid, member, *args):
    """Whether the class's member has its implementation (438 means not yet)."""
    try:
        getattr(pictora.CreateObject(progid), member)(*args)
    except pictora.MemberNotFoundError:
        return False
    except pictora.DispatchError:
        pass
    return True


requires_resize = pytest.mark.skipif(
    not is_bound("Pictora.Resize", "CopyRight"), reason="Resize is not bound yet")


def pictures_load():
    import tempfile
    with tempfile.TemporaryDirectory() as folder:
        path = f"{folder}/one.bmp"
        Image.new("RGB", (1, 1)).save(path, "BMP")
        try:
            pictora.LoadPicture(path)
        except pictora.DispatchError:
            return False
    return True


requires_pictures = pytest.mark.skipif(not pictures_load(), reason="no picture services yet")
requires_jpeg = pytest.mark.skipif(
    not is_bound("Pictora.cJpeg", "SaveBinary"), reason="cJpeg is not bound yet")


@pytest.fixture
def make_picture(tmp_path):
    """Writes a gradient picture of the given size and format, returns its path."""

    def make(width, height, fmt="JPEG", name=None):
        image = Image.new("RGB", (width, height))
        image.putdata([(x * 255 // max(width - 1, 1), y * 255 // max(height - 1, 1), 128)
                       for y in range(height) for x in range(width)])
        path = tmp_path / (name or f"picture_{width}x{height}.{fmt.lower()}")
        image.save(path, fmt)
        return str(path)

    return make


@pytest.fixture
def notices(caplog):
    """The notices the component reported during the test, as texts."""
    caplog.set_level(logging.WARNING, logger="pictora")

    def texts():
        return [r.getMessage() for r in caplog.records if r.name == "pictora"]

    return texts
