"""Fixtures for the demo server tests: the server module driven by the stand-in package."""
import os
import sys

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "demo"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import server  # noqa: E402
import stub_pictora  # noqa: E402


@pytest.fixture(scope="session")
def samples_dir(tmp_path_factory):
    return str(tmp_path_factory.mktemp("samples"))


@pytest.fixture
def stub(monkeypatch):
    monkeypatch.setattr(stub_pictora, "calls", [])
    monkeypatch.setattr(stub_pictora, "folders", {})
    monkeypatch.setattr(stub_pictora, "watermark_error", None)
    return stub_pictora


@pytest.fixture
def demo(stub, samples_dir):
    made = server.Demo(stub, samples_dir)
    stub.calls.clear()  # the tests look at the calls of requests, not of the start
    stub.folders.clear()
    return made
