"""Fixtures for driving the component as a page script would."""

import logging

import pytest
from PIL import Image

import pictora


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
