"""The package as a Python user meets it: path-likes, help() and editors, `with`, and an
install into a fresh virtual environment."""

import ast
import inspect
import os
import pathlib
import subprocess
import sys
import venv

import pytest

import pictora
from pictora import _typelib

SOURCE = pathlib.Path(__file__).resolve().parents[2]
PACKAGE_SOURCE = SOURCE / "bindings" / "python" / "pictora"
BUILT_PACKAGE = pathlib.Path(pictora.__file__).parent


class FsPath:
    """A path-like of the user's own."""

    def __init__(self, path):
        self.path = str(path)

    def __fspath__(self):
        return self.path


@pytest.mark.parametrize("wrap", [str, pathlib.Path, pathlib.PurePosixPath, FsPath])
def test_file_names_may_be_path_likes(make_picture, tmp_path, wrap):
    source = make_picture(64, 48)
    r = pictora.CreateObject("Pictora.Resize")
    assert r.LoadSoucePic(wrap(source)) is None
    w, h = pictora.ByRef(), pictora.ByRef()
    assert r.GetSourceInfo(w, h) == 1 and (w.value, h.value) == (64, 48)
    target = tmp_path / f"out_{wrap.__name__}.jpg"
    assert r.OutputSpic(wrap(target), 32, 0, 1) == 1
    assert target.read_bytes()[-2:] == b"\xff\xd9"
    assert pictora.LoadPicture(wrap(source)).Width > 0
    # Only parameters that name files take path-likes; elsewhere one is a wrong type.
    with pytest.raises(pictora.DispatchError) as failure:
        r.TxtMarkFont = wrap("SimSun") if wrap is not str else 1j
    assert failure.value.number == 13
    # A path-like that gives no name at all is refused as os.fspath refuses it.
    broken = FsPath(None)
    broken.path = 5
    with pytest.raises(TypeError):
        r.LoadSoucePic(broken)


def test_path_like_output_is_the_same_as_with_a_string(make_picture, tmp_path):
    source = make_picture(80, 60)
    outputs = []
    for target in (str(tmp_path / "a.jpg"), tmp_path / "b.jpg"):
        r = pictora.CreateObject("Pictora.Resize")
        r.LoadSoucePic(pathlib.Path(source))
        r.RotateImg(target, 30, 0xFFFFFF)
        outputs.append(pathlib.Path(target).read_bytes())
    assert outputs[0] == outputs[1]


def every_method():
    lib = pictora.type_library()
    for i in lib["interfaces"]:
        for m in i["members"]:
            if m["kind"] == "method":
                yield i, m


def test_every_method_has_a_docstring_from_the_type_library():
    objects = {}
    for i, m in every_method():
        obj = objects.setdefault(i["progid"], pictora.CreateObject(i["progid"]))
        method = getattr(obj, m["name"].lower())  # any letter case finds the member
        doc = method.__doc__
        assert doc.startswith(m["name"] + "(") and m["result"] in doc.splitlines()[0] + doc
        assert f"of {i['progid']}" in doc
        for p in m["params"]:
            line = next(x for x in doc.splitlines() if x.strip().startswith(p["name"] + ":"))
            assert p["type"] in line
            assert ("by reference" in line) == p["by_ref"]
            assert ("a file name" in line) == p["file_name"]
            assert (f"default {p['default']!r}" in line) == p["optional"]
        signature = inspect.signature(method)
        assert list(signature.parameters) == [p["name"] for p in m["params"]]
        assert method.__name__ == m["name"]


def test_help_shows_the_parameters(capsys):
    r = pictora.CreateObject("Pictora.Resize")
    help(r.AddTxtMark)
    text = capsys.readouterr().out
    assert "AddTxtMark(TargetFile" in text and "nShadeBlur: 'int' = 0" in text
    assert "nTxtOpacity: Long (optional, default 100)" in text
    help(pictora.CreateObject("Pictora.cImage").Create)
    assert "lWidth: Long (by reference" in capsys.readouterr().out


def _flat(text):
    return " ".join(text.split())


def test_help_of_an_object_lists_its_members_and_each_member_says_what_it_does():
    import pydoc
    for i in pictora.type_library()["interfaces"]:
        obj = pictora.CreateObject(i["progid"])
        page = _flat(pydoc.render_doc(obj, renderer=pydoc.plaintext))
        for m in i["members"]:
            assert f"{m['name']}" in page and _flat(m["summary"]) in page, m["name"]
            if m["kind"] != "method":
                continue
            doc = _flat(getattr(obj, m["name"]).__doc__)
            assert _flat(m["summary"]) in doc and _flat(m["on_failure"]) in doc
            for p in m["params"]:
                assert p["meaning"] and _flat(p["meaning"]) in doc, (m["name"], p["name"])
    # What a newcomer gets wrong without being told.
    r = pictora.CreateObject("Pictora.Resize")
    told = {
        "AddTxtMark": ["0x00BBGGRR", "Pure white (0xFFFFFF) is the key colour", "x of the text's",
                       "y of the text's", "percent 0 to 100", "0 on failure"],
        "AddImgMark": ["0x00RRGGBB", "lTop is the x position", "0 on failure"],
        "OutputSpic": ["0 exactly w x h", "1 width w", "2 height h", "3 w and h are scale factors",
                       "in pixels"],
        "CropImage": ["colour-spectrum picture"],
        "OutputBinary": ["the integer 0 after a failure"],
    }
    for name, phrases in told.items():
        doc = _flat(getattr(r, name).__doc__)
        for phrase in phrases:
            assert phrase in doc, (name, phrase)


@pytest.mark.parametrize("message, member, starts", [
    ("6:溢出", None, "Overflow: a number does not fit"),
    ("溢出", None, "Overflow: a number does not fit"),
    (6, None, "Overflow: a number does not fit"),
    ("6:溢出", "AddTxtMark", "Overflow in AddTxtMark, usually the shadow"),
    ("装载文件失败,请检查原文件的合法性!", None, "\"Loading failed, check that the source"),
    ("9 - 下标越界", None, "Subscript out of range"),
    ("1:Invalid Sampling Value", None, "cJpeg.SetSamplingFrequencies"),
])
def test_explain_gives_the_english_of_a_message(message, member, starts):
    assert pictora.explain(message, member).startswith(starts)


def test_explain_refuses_what_is_no_message():
    for unknown in ("hello", "", 2**40, -1, 12345):
        assert pictora.explain(unknown) is None
    for wrong in (True, 1.5, b"6:", None):
        with pytest.raises(TypeError):
            pictora.explain(wrong)
    rows = pictora.explanations()
    assert {row["number"] for row in rows} >= {1, 5, 6, 7, 9, 11, 13, 52, 53, 70, 75, 76, 91, 438}
    assert all(row["english"] for row in rows)


def test_the_type_stub_is_current_and_shipped():
    wanted = _typelib.render_stub()
    stub = PACKAGE_SOURCE / "__init__.pyi"
    assert stub.read_text(encoding="utf-8") == wanted, (
        "bindings/python/pictora/__init__.pyi is stale: run PYTHONPATH=build/python "
        "/usr/bin/python3 -m pictora._typelib > bindings/python/pictora/__init__.pyi")
    assert (BUILT_PACKAGE / "__init__.pyi").read_text(encoding="utf-8") == wanted
    assert (BUILT_PACKAGE / "py.typed").exists()
    tree = ast.parse(wanted)
    classes = {n.name: n for n in tree.body if isinstance(n, ast.ClassDef)}
    for i in pictora.type_library()["interfaces"]:
        names = {getattr(n, "name", None) or getattr(getattr(n, "target", None), "id", None)
                 for n in classes[i["name"]].body}
        assert {m["name"] for m in i["members"]} <= names
    # Everything the package exports is in the stub.
    defined = set(classes) | {n.name for n in tree.body if isinstance(n, ast.FunctionDef)}
    assert set(pictora.__all__) <= defined


def test_with_calls_free_and_lets_exceptions_through(make_picture):
    source = make_picture(60, 40)
    with pictora.CreateObject("Pictora.Resize") as r:
        r.LoadSoucePic(source)
        before = r.OutputBinary(30, 0, 1)
    assert r.__exit__(None, None, None) is False  # Free again: it may be called any time
    # Free releases the drawing contexts only; the picture is drawn again when needed.
    assert r.OutputBinary(30, 0, 1) == before
    with pytest.raises(ZeroDivisionError):
        with pictora.CreateObject("Pictora.Resize") as r2:
            r2.LoadSoucePic(source)
            1 / 0
    # Objects without Free are context managers too, and leave untouched.
    with pictora.CreateObject("Pictora.cJpeg") as j:
        j.Quality = 60
    assert j.Quality == 60


LAZY_IMPORT = """
import sys, pictora
assert "pictora._pictora" not in sys.modules, "the import loaded the native library"
from pictora import *
missing = [n for n in pictora.__all__ if n not in globals()]
assert not missing, missing
assert "pictora._pictora" in sys.modules
assert set(pictora.__all__) <= set(dir(pictora))
try:
    pictora.NoSuchName
except AttributeError as e:
    assert "NoSuchName" in str(e)
else:
    raise AssertionError("an unknown name resolved")
"""


def test_import_loads_no_native_library_until_a_name_is_used():
    env = dict(os.environ, PYTHONPATH=str(BUILT_PACKAGE.parent))
    done = subprocess.run([sys.executable, "-c", LAZY_IMPORT], env=env, capture_output=True,
                          text=True)
    assert done.returncode == 0, done.stderr


QUICK_START = """
import hashlib, sys, pictora
r = pictora.CreateObject("Pictora.Resize")
r.Quality = 85
r.LoadSoucePic(sys.argv[1])
w, h = pictora.ByRef(), pictora.ByRef()
assert r.GetSourceInfo(w, h) == 1
r.OutputSpic("thumb.jpg", 200, 0, 1)
jpeg = r.OutputBinary(200, 0, 1)
r.RotateImg("turned.jpg", 90, 0xFFFFFF)
r.Free()
print(pictora.__file__)
print(w.value, h.value, hashlib.sha256(open("thumb.jpg", "rb").read() + jpeg).hexdigest())
"""


def test_pip_installs_into_a_fresh_virtual_environment(make_picture, tmp_path):
    env_dir = tmp_path / "venv"
    venv.create(env_dir, with_pip=True, system_site_packages=False)
    python = env_dir / "bin" / "python"
    env = {"PATH": os.environ["PATH"], "HOME": str(tmp_path),
           "PICTORA_BUILD_DIR": str(BUILT_PACKAGE.parents[1]), "PIP_NO_INDEX": "1"}
    subprocess.run([python, "-m", "pip", "install", "-q", "--no-build-isolation", str(SOURCE)],
                   check=True, env=env, cwd=tmp_path, capture_output=True)
    source = make_picture(400, 300)
    run = tmp_path / "run"
    run.mkdir()
    out = subprocess.run([python, "-c", QUICK_START, source], check=True, env=env, cwd=run,
                         capture_output=True, text=True).stdout.splitlines()
    assert out[0].startswith(str(env_dir))
    here = subprocess.run([sys.executable, "-c", QUICK_START, source], check=True, cwd=run,
                          env={**os.environ, "PYTHONPATH": str(BUILT_PACKAGE.parent)},
                          capture_output=True, text=True).stdout.splitlines()
    assert out[1] == here[1] and out[1].startswith("400 300 ")
