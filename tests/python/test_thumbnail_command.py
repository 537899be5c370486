"""python3 -m pictora.thumbnail on folders of generated pictures, as a user runs it."""

import os
import pathlib
import pty
import signal
import subprocess
import sys
import time

import pytest

import pictora
from PIL import Image

BUILT = pathlib.Path(__import__("pictora").__file__).parents[1]


def command(*args, **kwargs):
    env = {**os.environ, "PYTHONPATH": str(BUILT)}
    return subprocess.run([sys.executable, "-m", "pictora.thumbnail", *map(str, args)],
                          env=env, capture_output=True, text=True, **kwargs)


def picture(path, width, height, fmt=None):
    image = Image.new("RGB", (width, height))
    image.putdata([((x * 7) % 256, (y * 5) % 256, (x * y) % 256)
                   for y in range(height) for x in range(width)])
    image.save(path, fmt)
    return path


@pytest.fixture
def folder(tmp_path):
    """A dozen pictures of several formats and sizes, and a few broken files."""
    src = tmp_path / "src"
    src.mkdir()
    good = []
    for i, (suffix, fmt) in enumerate([(".jpg", "JPEG"), (".png", "PNG"), (".bmp", "BMP"),
                                       (".gif", "GIF"), (".webp", "WEBP")] * 2 + [(".jpeg", "JPEG")] * 2):
        good.append(picture(src / f"good{i:02}{suffix}", 120 + 13 * i, 90 + 7 * i, fmt))
    whole = (src / "good00.jpg").read_bytes()
    broken = {"truncated.jpg": whole[: len(whole) // 3], "text.png": b"not a picture",
              "empty.bmp": b""}
    for name, data in broken.items():
        (src / name).write_bytes(data)
    (src / "notes.txt").write_text("not a picture either, and not taken from a folder")
    (src / ".hidden.jpg").write_bytes(whole)
    return src, good, sorted(broken)


def test_a_folder_gives_thumbnails_of_the_good_pictures_and_lists_the_broken(folder, tmp_path):
    src, good, broken = folder
    outputs = {}
    for jobs in (1, 8):
        out = tmp_path / f"out{jobs}"
        result = command(src, "-o", out, "-s", "100", "--jobs", jobs)
        assert result.returncode == 1, result.stderr
        failed = result.stderr.split("failed:\n", 1)[1]
        assert sorted(line.split(": ")[0].rsplit("/", 1)[1]
                      for line in failed.strip().splitlines()) == broken
        assert all(": " in line and line.split(": ", 1)[1] for line in failed.splitlines())
        # Each reason in the component's words and in English.
        reasons = dict(line.strip().rsplit("/", 1)[1].split(": ", 1) for line in failed.splitlines())
        assert reasons["text.png"] == ("装载文件失败,请检查原文件的合法性---! — "
                                       + pictora.explain("装载文件失败,请检查原文件的合法性---!"))
        assert sorted(os.listdir(out)) == sorted(p.stem + ".jpg" for p in good)
        outputs[jobs] = {name: (out / name).read_bytes() for name in os.listdir(out)}
        for name in outputs[jobs]:
            with Image.open(out / name) as thumb:
                assert thumb.format == "JPEG" and thumb.width == 100
    assert outputs[1] == outputs[8]


@pytest.mark.parametrize("size, source, expected", [
    ("200", (400, 300), (200, 150)),
    ("x150", (400, 300), (200, 150)),
    ("200x150", (400, 100), (200, 50)),    # the width bounds it
    ("200x150", (300, 600), (75, 150)),    # the height bounds it
    ("200x150", (40, 30), (200, 150)),     # small pictures grow to the box
])
def test_sizes(tmp_path, size, source, expected):
    path = picture(tmp_path / "p.png", *source)
    result = command(path, "-o", tmp_path / "out", "-s", size)
    assert result.returncode == 0, result.stderr
    with Image.open(tmp_path / "out" / "p.jpg") as thumb:
        assert thumb.size == expected


def test_quality_and_wrong_arguments(tmp_path):
    path = picture(tmp_path / "p.png", 300, 200)
    sizes = []
    for quality in (20, 95):
        assert command(path, "-o", tmp_path / f"q{quality}", "-s", 150, "--quality", quality).returncode == 0
        sizes.append((tmp_path / f"q{quality}" / "p.jpg").stat().st_size)
    assert sizes[0] < sizes[1]
    for wrong in (["-s", "0"], ["-s", "axb"], ["-s", "x"], ["-s", "99999"], ["-s", "10", "--quality", "0"],
                  ["-s", "10", "--jobs", "0"], ["-s", "10", "--quality", "101"]):
        result = command(path, "-o", tmp_path / "never", *wrong)
        assert result.returncode == 2 and "usage:" in result.stderr
    assert not (tmp_path / "never").exists()


def test_names_that_clash_fail_without_harm(tmp_path):
    src = tmp_path / "src"
    src.mkdir()
    first = picture(src / "a.png", 60, 40)
    second = picture(src / "a.bmp", 80, 40)
    inside = picture(src / "b.jpg", 60, 40)
    before = inside.read_bytes()
    result = command(first, second, inside, tmp_path / "missing.jpg", "-o", src, "-s", 30)
    assert result.returncode == 1
    reasons = dict(line.strip().split(": ", 1) for line in result.stderr.split("failed:\n")[1].splitlines())
    assert reasons[str(second)] == f"{src / 'a.jpg'} is the thumbnail of {first} already"
    assert reasons[str(inside)] == f"{inside} would overwrite its source"
    assert reasons[str(tmp_path / 'missing.jpg')] == "no such file"
    assert inside.read_bytes() == before
    with Image.open(src / "a.jpg") as thumb:
        assert thumb.size == (30, 20)


def test_a_folder_yields_phone_photos_too(tmp_path):
    src = tmp_path / "src"
    src.mkdir()
    png = picture(tmp_path / "p.png", 64, 48)
    subprocess.run(["heif-enc", "-q", "90", "-o", str(src / "phone.heic"), str(png)],
                   check=True, capture_output=True)
    result = command(src, "-o", tmp_path / "out", "-s", 32)
    assert result.returncode == 0, result.stderr
    with Image.open(tmp_path / "out" / "phone.jpg") as thumb:
        assert thumb.size == (32, 24)


def test_a_terminal_gets_a_progress_bar(tmp_path):
    path = picture(tmp_path / "p.png", 60, 40)
    leader, follower = pty.openpty()
    env = {**os.environ, "PYTHONPATH": str(BUILT)}
    process = subprocess.Popen([sys.executable, "-m", "pictora.thumbnail", str(path), "-o",
                                str(tmp_path / "out"), "-s", "20"], stderr=follower, env=env)
    os.close(follower)
    assert process.wait(timeout=60) == 0
    text = os.read(leader, 4096).decode()
    os.close(leader)
    assert "\r[" + "#" * 30 + "] 1/1 p.png" in text


def test_ctrl_c_leaves_only_whole_thumbnails(tmp_path):
    src = tmp_path / "src"
    src.mkdir()
    # Enough pictures (hard links, so cheap to make) that the command cannot finish them
    # all between the first thumbnail and the signal, however fast the machine is.
    count = 3000
    first = picture(src / "p0000.bmp", 1600, 1200)
    for i in range(1, count):
        os.link(first, src / f"p{i:04}.bmp")
    out = tmp_path / "out"
    env = {**os.environ, "PYTHONPATH": str(BUILT)}
    process = subprocess.Popen([sys.executable, "-m", "pictora.thumbnail", str(src), "-o",
                                str(out), "-s", "64", "--jobs", "2"], env=env,
                               stderr=subprocess.PIPE, text=True, start_new_session=True,
                               # A shell that runs the tests in the background has SIGINT
                               # ignored, and children inherit that: give Ctrl+C back.
                               preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and not (out.exists() and os.listdir(out)):
        time.sleep(0.01)
    os.killpg(process.pid, signal.SIGINT)  # as Ctrl+C reaches the whole group
    _, err = process.communicate(timeout=60)
    assert process.returncode == 130, err
    assert "interrupted" in err
    made = os.listdir(out)
    assert 0 < len(made) < count
    for name in made:
        assert not name.startswith(".")
        with Image.open(out / name) as thumb:
            thumb.load()
            assert thumb.width == 64


def test_workers_survive_a_lost_worker_and_report_each_item():
    from pictora import _workers

    def work(item):
        if item == "die":
            os.kill(os.getpid(), signal.SIGKILL)
        if item == "raise":
            raise ValueError("bad item")
        return None if item.startswith("ok") else f"failed {item}"

    items = ["ok0", "die", "ok1", "raise", "no", "ok2"] * 3
    ended = []
    _workers.run(work, items, 3, lambda index, reason: ended.append((index, reason)))
    assert sorted(index for index, _ in ended) == list(range(len(items)))
    reasons = dict(ended)
    for index, item in enumerate(items):
        if item == "die":
            assert reasons[index].startswith("WorkerLost:") and "signal 9" in reasons[index]
        elif item == "raise":
            assert reasons[index] == "ValueError: bad item"
        else:
            assert reasons[index] == (None if item.startswith("ok") else f"failed {item}")
