"""What a hostile upload may cost: a few bytes that declare gigabytes are refused before the
gigabytes are taken, by every path that reads a picture. Each case runs in a fresh process,
whose peak resident memory is compared with what it was before the calls."""

import json
import os
import struct
import subprocess
import sys
import zlib

import pytest
from PIL import Image

NO_SOURCE = "装载文件失败,请检查原文件的合法性!"
NO_MARK = "装载文件失败,请检查水印文件的合法性!"

# Runs each path of the component on the file given and prints, for each, its result and
# how far the peak resident memory rose during it (in MB).
COST_OF_EACH_PATH = r"""
import json, os, resource, sys
import pictora

def peak_mb():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024

path, good, out = sys.argv[1], sys.argv[2], sys.argv[3]
r = pictora.CreateObject("Pictora.Resize")
w, h = pictora.ByRef(), pictora.ByRef()

def source_info():
    r.LoadSoucePic(path)
    return [r.GetSourceInfo(w, h), r.ErrorInfo()]

def output():
    r.LoadSoucePic(path)
    return [r.OutputSpic(os.path.join(out, "thumb.jpg"), 8, 8, 0), r.ErrorInfo()]

def png_mark():
    r.LoadSoucePic(good)
    return [r.AddImgMarkByPng(os.path.join(out, "marked.jpg"), path, 0, 0, 50), r.ErrorInfo()]

def load_picture():
    try:
        return [pictora.LoadPicture(path).Width, ""]
    except pictora.DispatchError as e:
        return [0, f"{e.number}"]

report = {}
for name, call in [("GetSourceInfo", source_info), ("OutputSpic", output),
                   ("AddImgMarkByPng", png_mark), ("LoadPicture", load_picture)]:
    before = peak_mb()
    result = call()
    report[name] = [result, peak_mb() - before]
print(json.dumps(report))
"""


def cost_of_each_path(tmp_path, path, good):
    done = subprocess.run([sys.executable, "-c", COST_OF_EACH_PATH, str(path), good, str(tmp_path)],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout.splitlines()[-1])


def declaring_chunk(png, chunk_type, total=61):
    """The PNG's signature and header chunk, then a chunk of `chunk_type` that declares
    2^31 - 16 bytes, cut to `total` bytes."""
    assert png[12:16] == b"IHDR"
    head = png[:33]
    chunk = struct.pack(">I", 0x7FFFFFF0) + chunk_type + b"Comment\0" + bytes(64)
    return (head + chunk)[:total]


@pytest.mark.parametrize("chunk_type", [b"tEXt", b"zTXt", b"iTXt", b"sPLT", b"iCCP", b"eXIf",
                                        b"prVt"])
def test_a_png_chunk_declaring_gigabytes_costs_none_on_any_path(tmp_path, make_picture,
                                                                chunk_type):
    good = make_picture(16, 16, "PNG")
    with open(good, "rb") as f:
        hostile = declaring_chunk(f.read(), chunk_type)
    assert len(hostile) == 61
    path = tmp_path / "hostile.png"
    path.write_bytes(hostile)
    report = cost_of_each_path(tmp_path, path, good)
    for name, (result, growth_mb) in report.items():
        assert growth_mb < 64, (name, growth_mb)
    assert report["GetSourceInfo"][0] == [0, NO_SOURCE]
    assert report["OutputSpic"][0][0] == 0
    assert report["AddImgMarkByPng"][0][0] == 0
    assert report["LoadPicture"][0] == [0, "481"]


def test_a_png_chunk_with_its_data_is_still_read(tmp_path, make_picture):
    # The refusal is of what the bytes cannot hold: a large text chunk that is there stays
    # readable, and the picture with it.
    with open(make_picture(16, 16, "PNG"), "rb") as f:
        png = f.read()
    text = b"Comment\0" + bytes(3 << 20)
    chunk = struct.pack(">I", len(text)) + b"tEXt" + text
    chunk += struct.pack(">I", zlib.crc32(b"tEXt" + text))
    path = tmp_path / "large-text.png"
    path.write_bytes(png[:33] + chunk + png[33:])
    report = cost_of_each_path(tmp_path, path, str(path))
    assert report["GetSourceInfo"][0] == [1, ""]
    assert report["OutputSpic"][0] == [1, ""]
    assert report["LoadPicture"][0][0] > 0


def test_a_file_too_large_for_any_picture_is_refused_before_it_is_read(tmp_path, make_picture):
    # 3 GB that take no disk: a JPEG's first bytes, then a hole.
    path = tmp_path / "huge.jpg"
    with open(path, "wb") as f:
        f.write(b"\xff\xd8\xff\xe0")
        f.truncate(3 << 30)
    report = cost_of_each_path(tmp_path, path, make_picture(16, 16, "PNG"))
    for name, (result, growth_mb) in report.items():
        assert growth_mb < 64, (name, growth_mb)
    # One rule for all: out of memory (7), as a script's byte array could not hold it.
    assert report["GetSourceInfo"][0] == [0, NO_SOURCE]
    assert report["AddImgMarkByPng"][0] == [0, "7:内存溢出"]
    assert report["LoadPicture"][0] == [0, "7"]


# Decodes the picture given with the address space limited to what the process has mapped
# now plus the megabytes given, and prints OutputSpic's result and message.
UNDER_ADDRESS_LIMIT = r"""
import os, resource, sys
import pictora

r = pictora.CreateObject("Pictora.Resize")
r.LoadSoucePic(sys.argv[1])
w, h = pictora.ByRef(), pictora.ByRef()
assert r.GetSourceInfo(w, h) == 1
with open("/proc/self/status") as status:
    mapped = next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmSize"))
resource.setrlimit(resource.RLIMIT_AS, (mapped + (int(sys.argv[2]) << 20), resource.RLIM_INFINITY))
result = r.OutputSpic(os.path.join(sys.argv[3], "thumb.jpg"), 120, 80, 0)
print(result, r.ErrorInfo())
"""


# libavif ends the process when an allocation of its own fails: the AVIF reader must ask
# for that memory first and fail as running out of memory does.
@pytest.mark.parametrize("suffix, encode", [
    ("heic", ["heif-enc", "-q", "50", "-o"]),
    ("avif", ["avifenc", "-s", "10", "-j", "2", "-o"]),
])
def test_a_heic_that_memory_cannot_hold_is_out_of_memory_not_no_picture(tmp_path, suffix, encode):
    png = tmp_path / "large.png"
    Image.linear_gradient("L").resize((2400, 1600)).convert("RGB").save(png)
    heic = tmp_path / f"large.{suffix}"
    subprocess.run(encode + [str(heic), str(png)], check=True, capture_output=True, timeout=120)
    outcomes = []
    # One malloc arena: a decoder thread that meets a busy arena makes one of its own, which
    # reserves 64 MB of address space at once, so how much of the limit is left would depend
    # on the machine's load rather than on what the decode asks for.
    env = dict(os.environ, MALLOC_ARENA_MAX="1")
    # From too little for the bitmap (11 MB) to enough for the whole decode.
    for megabytes in range(10, 100, 5):
        done = subprocess.run([sys.executable, "-c", UNDER_ADDRESS_LIMIT, str(heic),
                               str(megabytes), str(tmp_path)],
                              capture_output=True, text=True, timeout=120, env=env)
        assert done.returncode == 0, done.stderr
        outcomes.append(done.stdout.strip())
    assert set(outcomes) <= {"1", "0 7:内存溢出"}, outcomes
    assert outcomes[0] == "0 7:内存溢出" and outcomes[-1] == "1", outcomes
