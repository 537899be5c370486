"""The PHP lines the demo page shows make the very bytes its Python lines make, run by
Debian's php with the pictora extension."""

import pathlib
import shutil
import subprocess
import sys

import pytest

import pictora

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "demo"))
import operations  # noqa: E402

EXTENSION = pathlib.Path(pictora.__file__).parents[2] / "php" / "pictora.so"
pytestmark = pytest.mark.skipif(not EXTENSION.exists() or not shutil.which("php"),
                                reason="the PHP extension is not built")


def run_php(lines):
    subprocess.run(["php", "-n", "-d", f"extension={EXTENSION}", "-r", "\n".join(lines)],
                   check=True, capture_output=True, text=True)


@pytest.mark.parametrize("operation, fields", [
    ("thumbnail", {"w": "70", "h": "0", "lngType": "1"}),
    ("crop", {"lLeft": "-5", "lTop": "10", "lWidth": "50", "lHeight": "40"}),
    ("rotate", {"nAngle": "30", "bgColor": "#336699", "autoSize": "on"}),
])
def test_resize_calls(make_picture, tmp_path, operation, fields):
    source = make_picture(120, 90)
    made = {}
    for lang in ("python", "php"):
        target = str(tmp_path / f"{lang}.jpg")
        calls = ([operations.Call("let", "Quality", 85), operations.Call("LoadSoucePic", source)]
                 + getattr(operations, operation)(fields, target, {}, (120, 90)))
        if lang == "python":
            r = pictora.CreateObject("Pictora.Resize")
            for call in calls:
                call.run(r)
        else:
            run_php(operations.resize_script(calls, {}, operations.PHP))
        made[lang] = pathlib.Path(target).read_bytes()
    assert made["php"] == made["python"] and made["php"][:2] == b"\xff\xd8"


def test_cimage_steps(make_picture, tmp_path):
    source = make_picture(80, 60)
    job = operations.bitmap({"Greyscale": "on", "mirror": "top-bottom", "Degrees": "90",
                             "lWidth": "30"}, None, {"picture": source}, (80, 60))
    jpeg, message = job.run(pictora, 80)
    assert message is None
    target = tmp_path / "php.jpg"
    run_php(job.text({source: source}, 80, operations.PHP) + [f"file_put_contents('{target}', $jpeg);"])
    assert target.read_bytes() == jpeg
