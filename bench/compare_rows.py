"""The rows bench/compare.py runs, and the inputs they read.

A row is one entry of ROWS: Row(name, what, ours=..., peers={label: ...}, inputs=(...),
target=...). A command is a Cmd: its argv, where {py}, {build}, {out} (an empty folder the
command may write in, cleared before each run), {work} and every input's name stand for
their paths. Our command runs once per build; a peer that drives our package too (per_build)
as well. An input is an entry of FIXTURES: (file name, function(path, names) that makes it),
made once per run before any timing.
"""

import math
import os
import re
import subprocess
import sys
from dataclasses import dataclass, field

PY = "/usr/bin/python3"  # Debian's, with numpy and PIL
HERE = os.path.dirname(os.path.abspath(__file__))


def substitute(text, names):
    """Replaces {name} for the names given and leaves every other brace alone."""
    return re.sub(r"\{(\w+)\}", lambda m: names.get(m.group(1), m.group(0)), text)


@dataclass
class Cmd:
    argv: list
    timer: str = None  # None: wall time; "stdout": printed ms; else a Google Benchmark name
    plus: list = field(default_factory=list)  # commands whose time is added
    minus: list = field(default_factory=list)  # commands whose time is taken off
    scale: float = 1.0
    env: dict = field(default_factory=dict)
    per_build: bool = False

    @property
    def python(self):
        return self.argv[0] == PY


@dataclass
class Input:
    file: str  # its name in the run's work folder
    make: object  # function(path, names): writes it; names holds the paths made so far
    needs: tuple = ()  # the inputs it is made from


@dataclass
class Row:
    name: str
    what: str
    ours: Cmd
    peers: dict
    inputs: tuple = ()
    target: str = "none (ours / peer below 1: ours is faster)"
    pinned: bool = True
    default: bool = True
    repeat: int = 1  # runs of each command per round, for short commands


# ---- our commands and the peers' -------------------------------------------------------

def resize(call, source="{photo}", setup="", per_build=False):
    """A whole Python process: a Resize object loads the source, then call must give 1."""
    code = ("import pictora, sys\n"
            "r = pictora.CreateObject('Pictora.Resize')\n"
            f"r.LoadSoucePic('{source}')\n{setup}"
            f"sys.exit(0 if ({call}) == 1 else 1)\n")
    return Cmd([PY, "-c", code], per_build=per_build)


def gbench(program, name, *flags):
    """One benchmark of one of our Google Benchmark programs, its own time of the kernel."""
    return Cmd(["{build}/bench/" + program, f"--benchmark_filter=^{name}", "--benchmark_format=json",
                *flags], timer=name)


def vips(*argv):
    return Cmd(["vips", *argv])


def less_startup(cmd, *startup):
    cmd.minus.append(list(startup))
    return cmd


# ---- inputs ----------------------------------------------------------------------------

def make_photo(width, height, kind="jpg"):
    def make(path, names):
        subprocess.run([PY, os.path.join(HERE, "make_photo.py"), str(width), str(height), path], check=True)
    return Input(f"photo_{width}x{height}.{kind}", make)


def random_ppm(width, height):
    """The same seeded pseudo-random pixels on every run, as a binary PPM."""
    def make(path, names):
        import numpy as np
        pixels = np.random.default_rng(1).integers(0, 256, size=(height, width, 3), dtype=np.uint8)
        with open(path, "wb") as f:
            f.write(f"P6 {width} {height} 255\n".encode())
            f.write(pixels.tobytes())
    return Input(f"random_{width}x{height}.ppm", make)


def derived(name, needs, *command):
    """An input made by a command from other inputs ({path} is the new file)."""
    def make(path, names):
        argv = [substitute(a, dict(names, path=path)) for a in command]
        subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, env=dict(os.environ, VIPS_CONCURRENCY="1"))
    return Input(name, make, tuple(needs))


def rotation_canvas(angle):
    t = math.radians(angle)
    return (round(4000 * abs(math.cos(t)) + 3000 * abs(math.sin(t))),
            round(4000 * abs(math.sin(t)) + 3000 * abs(math.cos(t))))


def bmp_of_photo(size):
    """The 4000x3000 photo as a 24-bit BMP, scaled to size."""
    def make(path, names):
        from PIL import Image
        picture = Image.open(names["photo"]).convert("RGB")
        (picture if picture.size == size else picture.resize(size)).save(path)
    return make


def watermark_marks(path, names):
    """A blue bar with a ring on white (BMP, white to be keyed out), a fade from left to right
    (BMP mask), and the same mark as PNGs with alpha for the PNG watermark and the peers, the
    70 % folded in for vips, which has no opacity of its own. path is their folder."""
    import numpy as np
    from PIL import Image
    os.makedirs(path)
    h, w = 200, 400
    y, x = np.mgrid[0:h, 0:w]
    bar = (np.abs(y - h / 2) < 70) & (np.abs(x - w / 2) < 180)
    ring = np.abs(np.hypot(x - 90, y - h / 2) - 45) < 12
    rgb = np.full((h, w, 3), 255, np.uint8)
    rgb[bar] = np.stack([20 + 0 * x, 70 + 90 * x // w, 200 + 20 * x // w], -1)[bar]
    rgb[ring & bar] = 250
    Image.fromarray(rgb).save(f"{path}/mark.bmp")
    fade = (255 * x // (w - 1)).astype(np.uint8)
    Image.fromarray(np.dstack([fade] * 3)).save(f"{path}/mask.bmp")
    alpha = np.where(bar, 255, 0).astype(np.uint8)
    for name, a in (("mark", alpha), ("mark70", alpha * 0.7), ("masked70", alpha * fade / 255 * 0.7)):
        Image.fromarray(np.dstack([rgb, np.round(a).astype(np.uint8)]), "RGBA").save(f"{path}/{name}.png")


def our_tables(path, names):
    """Our quantisation tables, for a cjpeg run that differs from ours only in what the tables
    cannot explain: written in natural order, as cjpeg's -qtables reads them, from the DQT
    segments of our stream."""
    stream = path + ".jpg"
    subprocess.run([os.path.join(names["build0"], "bench", "bench_jpeg_encode"), f"--jpeg={stream}"], check=True)
    data = open(stream, "rb").read()
    zigzag = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41,
              34, 27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30,
              37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63]
    lines, at = [], 2
    while at + 4 <= len(data) and data[at] == 0xFF and data[at + 1] != 0xDA:
        length = int.from_bytes(data[at + 2:at + 4], "big")
        if data[at + 1] == 0xDB:  # one 8-bit table per segment
            natural = [0] * 64
            for k, value in enumerate(data[at + 5:at + 69]):
                natural[zigzag[k]] = value
            lines += [" ".join(str(v) for v in natural[8 * r:8 * r + 8]) for r in range(8)] + [""]
        at += 2 + length
    open(path, "w").write("\n".join(lines) + "\n")


def photo_folder(count):
    """count different photograph-like 4000x3000 JPEGs."""
    def make(path, names):
        print(f"making {count} pictures of 4000x3000 ...", file=sys.stderr)
        subprocess.run([PY, os.path.join(HERE, "make_photo.py"), "--folder", str(count), path], check=True)
    return Input(f"folder_{count}", make)


FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
TEXT = "Pictora watermark test line, 40 chars ok"  # 40 characters

FIXTURES = {
    "photo": make_photo(4000, 3000),
    "photo_6000": make_photo(6000, 4000),
    "photo_png": make_photo(4000, 3000, "png"),
    "photo_ppm": derived("photo_4000x3000.ppm", ["photo"], "sh", "-c", "djpeg -pnm {photo} > {path}"),
    # heif-enc writes no thumbnail unless asked (-t).
    "heic": derived("photo_4000x3000.heic", ["photo_png"], "heif-enc", "-q", "80", "{photo_png}", "-o", "{path}"),
    "avif": derived("photo_4000x3000.avif", ["photo_png"], "avifenc", "-j", "4", "-y", "420", "{photo_png}", "{path}"),
    "photo_bmp": Input("photo_4000x3000.bmp", bmp_of_photo((4000, 3000)), ("photo",)),
    "canvas_90": Input("canvas_90.bmp", bmp_of_photo(rotation_canvas(90)), ("photo",)),
    "canvas_30": Input("canvas_30.bmp", bmp_of_photo(rotation_canvas(30)), ("photo",)),
    "marks": Input("marks", watermark_marks),
    "random_6000": random_ppm(6000, 4000),
    "random_4000": random_ppm(4000, 3000),
    "random_6000_v": derived("random_6000x4000.v", ["random_6000"], "vips", "copy", "{random_6000}", "{path}"),
    "tiny_v": derived("tiny.v", [], "sh", "-c", "printf 'P6 1 1 255\\n\\0\\0\\0' > {path}.ppm && vips copy {path}.ppm {path}"),
    "encode_ppm": derived("encode.ppm", [], "{build0}/bench/bench_jpeg_encode", "--ppm={path}"),
    "our_tables": Input("our_tables.txt", our_tables),
    # The decode benchmark writes its JPEG where PICTORA_BENCH_JPEG says when it is not there.
    "decode_jpeg": derived("decode_6000x4000.jpg", [], "env", "PICTORA_BENCH_JPEG={path}",
                           "{build0}/bench/bench_platform_decode", "--benchmark_filter=^ReaderAlone",
                           "--benchmark_min_time=0.01"),
    "folder": photo_folder(200),
    "box_21": derived("box_21.mat", [], "sh", "-c", "printf '21 1 21 0\\n' > {path}; "
                      "for i in $(seq 21); do printf '1 '; done >> {path}"),
}
for _rows in (300, 30, 3):  # strips of the blur's input for ImageMagick (see the blur rows)
    FIXTURES[f"strip_{_rows}"] = derived(f"strip_{_rows}.mpc", ["random_4000"], "convert", "{random_4000}", "-crop",
                                         f"4000x{_rows}+0+0", "+repage", "{path}")


# ---- the rows ----------------------------------------------------------------------------

def thumbnail_peers(source):
    return {
        "vipsthumbnail": Cmd(["vipsthumbnail", source, "-s", "200", "-o", "{out}/vips.jpg[Q=75]"]),
        "convert -thumbnail": Cmd(["/usr/bin/convert", source, "-thumbnail", "200x", "{out}/magick.jpg"]),
        "Pillow draft+thumbnail": Cmd([PY, "-c", "import sys; from PIL import Image; im=Image.open(sys.argv[1]); "
                                       "im.draft('RGB', (200, 134)); im.thumbnail((200, 134)); "
                                       "im.save(sys.argv[2], quality=75)", source, "{out}/pillow.jpg"]),
    }


THUMBNAIL_TARGET = "Resize at most 0.80x vipsthumbnail's time with no more peak memory"
BINARY = "isinstance(b := r.OutputBinary({args}), bytes) and open('{out}/binary.jpg', 'wb').write(b) > 0"


def rotate_bound(angle):
    """What a turn costs if the turning itself were free: interpreter start, decoding the
    source and encoding the canvas, as OutputSpic(JPEG at its size) - OutputSpic(BMP of the
    same pixels) + OutputSpic(BMP of the canvas's size)."""
    w, h = rotation_canvas(angle)
    spic = lambda source, w, h: resize(f"r.OutputSpic('{{out}}/spic.jpg', {w}, {h}, 0)", source).argv
    return Cmd(spic("{photo}", 4000, 3000), plus=[spic(f"{{canvas_{angle}}}", w, h)],
               minus=[spic("{photo_bmp}", 4000, 3000)], per_build=True)


def watermark(call):
    return resize(call, setup="r.LoadImgMarkPic('{marks}/mark.bmp')\n")


def vips_over(png):
    return vips("composite2", "{photo}", "{marks}/" + png, "{out}/vips.jpg[Q=75,subsample-mode=off]", "over",
                "--x", "1800", "--y", "1400")


def magick_dissolve(png):
    return Cmd(["composite", "-limit", "thread", "1", "-dissolve", "70", "-geometry", "+1800+1400",
                "{marks}/" + png, "{photo}", "-quality", "75", "-sampling-factor", "1x1", "{out}/magick.jpg"])


def text_mark(passes):
    return Cmd(resize(f"r.AddTxtMark('{{out}}/ours.jpg', '{TEXT}', 0xF4F4F4, 200, 100, 100, 0, 60, 45, 4, "
                      f"{passes - 1})", setup="r.TxtMarkFont = 'DejaVu Sans'\nr.TxtMarkHeight = 12\n").argv,
               per_build=True)


# ImageMagick's usual shadow idiom: the text drawn on a transparent layer and softened with
# -blur, then composited, then the text itself.
MAGICK_TEXT = (f"convert {{photo}} \\( -size 4000x3000 xc:none -font {FONT} -pointsize 48 -fill black "
               f"-annotate +104+248 '{TEXT}' -blur 0x2 \\) -composite -font {FONT} -pointsize 48 "
               f"-fill '#F4F4F4' -annotate +100+244 '{TEXT}' -quality 75 {{out}}/magick.jpg")
# vips: the line's mask softened into a black shadow and made near-white for the line, both
# with the mask as alpha, set on one overlay, then one composite2 onto the picture.
VIPS_TEXT = "; ".join([
    "set -e; cd {out}",
    f"vips text mask.v '{TEXT}' --fontfile {FONT} --font 'DejaVu Sans 48' --dpi 72",
    "vips gaussblur mask.v soft.v 2", "vips linear soft.v zero.v 0 0 --uchar",
    "vips bandjoin 'zero.v zero.v zero.v soft.v' shadow4.v", "vips copy shadow4.v shadow.v --interpretation srgb",
    "vips linear mask.v white.v 0 244 --uchar", "vips bandjoin 'white.v white.v white.v mask.v' line4.v",
    "vips copy line4.v line.v --interpretation srgb", "vips embed shadow.v shadow_room.v 4 4 1800 80",
    "vips composite2 shadow_room.v line.v overlay.v over",
    "vips composite2 {photo} overlay.v 'vips.jpg[Q=75]' over --x 100 --y 200"])

# Pillow's BoxBlur of the same pixels in memory, best of five filter calls in one process.
PILLOW_BLUR = ("import sys, time\nfrom PIL import Image, ImageFilter\nimage = Image.open(sys.argv[1]); image.load()\n"
               "best = float('inf')\nfor _ in range(5):\n    t0 = time.perf_counter(); "
               "image.filter(ImageFilter.BoxBlur(int(sys.argv[2]))); best = min(best, time.perf_counter() - t0)\n"
               "print(best * 1000)\n")


def blur_row(radius, rows):
    side = 2 * radius + 1
    strip = f"{{strip_{rows}}}"
    peers = {
        "Pillow BoxBlur": Cmd([PY, "-c", PILLOW_BLUR, "{random_4000}", str(radius)], timer="stdout"),
        # ImageMagick's mean costs time in proportion to the window: timed on a strip of the
        # picture's full width read from its memory-mapped cache, less reading the strip
        # alone, and scaled to the whole height.
        f"convert -statistic Mean ({rows} rows, scaled)": Cmd(
            ["convert", "-limit", "thread", "1", strip, "-statistic", "Mean", f"{side}x{side}", "null:"],
            minus=[["convert", "-limit", "thread", "1", strip, "null:"]], scale=3000 / rows),
    }
    if radius == 100:
        peers["ours, radius 1"] = Cmd(gbench("bench_raster_blur", "BM_FastBlur/1/", "--ppm={random_4000}").argv,
                                      timer="BM_FastBlur/1/", per_build=True)
    return Row(f"blur_{radius}", f"FastBlur's box blur of 4000x3000 pixels in memory, radius {radius}",
               gbench("bench_raster_blur", f"BM_FastBlur/{radius}/", "--ppm={random_4000}"), peers,
               inputs=("random_4000", f"strip_{rows}"))


def stretch_row(w, h):
    shrink = lambda *a: less_startup(vips("shrink", *a), "vips", "shrink", "{tiny_v}", "{out}/tiny.v", "1", "1")
    return Row(f"stretch_{w}", f"HALFTONE StretchBlt of 6000x4000 24-bit pixels in memory to {w}x{h}",
               gbench("bench_platform_stretch", f"BM_StretchHalftone/{w}/{h}", "--ppm={random_6000}"),
               {"vips shrink (less start-up)": shrink("{random_6000_v}", "{out}/o.v", str(6000 / w), str(4000 / h)),
                # one pass over the same mapped file, for judging the share of reading in vips' time
                "vips avg (less start-up)": less_startup(vips("avg", "{random_6000_v}"),
                                                         "vips", "shrink", "{tiny_v}", "{out}/tiny.v", "1", "1")},
               inputs=("random_6000", "random_6000_v", "tiny_v"))


def jpeg_row(ours, sampling):
    ppm = "{encode_ppm}"
    cjpeg = lambda *a: Cmd(["cjpeg", *a, "-sample", sampling, "-outfile", "{out}/c.jpg", ppm])
    return Row(f"jpeg_{ours}", f"cJpeg at quality 75, factors {'(2,2,1,1,1,1)' if ours == '2x2' else '(4,4,4,4,4,4)'}, "
               "against cjpeg on the same 4000x3000 pixels; out kB: the stream's size",
               gbench("bench_jpeg_encode", f"BM_Encode_{ours}"),
               {f"cjpeg -sample {sampling}": cjpeg("-quality", "75"),
                f"cjpeg -sample {sampling}, less its PPM read": Cmd(cjpeg("-quality", "75").argv, minus=[["cat", ppm]]),
                f"cjpeg -optimize -dct float {sampling}": cjpeg("-quality", "75", "-optimize", "-dct", "float"),
                f"cjpeg, our tables, -optimize {sampling}": cjpeg("-qtables", "{our_tables}", "-qslots", "0,1,1",
                                                                  "-optimize", "-dct", "float")},
               inputs=("encode_ppm", "our_tables"))


def folder_row(fmt, ending):
    return Row(f"thumbnail_folder_{fmt}",
               f"python3 -m pictora.thumbnail -s 200 --jobs 8 --format {fmt} on 200 different 12-megapixel JPEGs "
               "(8 processes, not pinned, warm file cache)",
               Cmd([PY, "-m", "pictora.thumbnail", "{folder}", "-o", "{out}/t", "-s", "200", "--jobs", "8",
                    "--format", fmt]),
               {"vipsthumbnail, xargs -P 8": Cmd(["sh", "-c", "find {folder} -name '*.jpg' -print0 | xargs -0 -P 8 -n 25 "
                                                  f"vipsthumbnail -s 200 -o '{{out}}/%s.{ending}'"])},
               inputs=("folder",), target="at most 0.80x vipsthumbnail's time", pinned=False, default=False)


# One Resize object of a server: it loads the photo and makes the same output again and again.
# The first call decodes and keeps nothing, the second decodes and keeps the pixels; the
# median of the five calls after them is printed (milliseconds, inside the process).
PER_CALL = """import statistics, sys, time, pictora
r = pictora.CreateObject('Pictora.Resize')
r.LoadSoucePic(sys.argv[1])
call = lambda: {call}
assert call() and call()
times = []
for _ in range(5):
    start = time.perf_counter()
    assert call()
    times.append((time.perf_counter() - start) * 1000)
print(statistics.median(times))
"""


def per_call_row(name, method, call, sampling):
    cjpeg = ["cjpeg", "-quality", "75", "-sample", sampling, "-outfile", "{out}/c.jpg", "{photo_ppm}"]
    return Row(name, f"{method} at its size on a 4000x3000 JPEG loaded once, the third and later calls of one "
               "object, beside a whole cjpeg process encoding a PPM of the same pixels",
               Cmd([PY, "-c", PER_CALL.format(call=call), "{photo}", "{out}"], timer="stdout"),
               {f"cjpeg -q 75 -sample {sampling} (whole)": Cmd(cjpeg)}, inputs=("photo", "photo_ppm"),
               target="at most 1.00x cjpeg")


def kernel(name, what, program, benchmark, *flags):
    """A benchmark of ours alone, for setting one build against another (--build-dir twice)."""
    return Row(name, what, gbench(program, benchmark, *flags), {}, target="none (for before/after runs)")


ROWS = [
    Row("thumbnail_spic", "a 200-wide JPEG thumbnail of a 6000x4000 JPEG, Resize.OutputSpic",
        resize("r.OutputSpic('{out}/spic.jpg', 200, 0, 1)", "{photo_6000}"), thumbnail_peers("{photo_6000}"),
        inputs=("photo_6000",), target=THUMBNAIL_TARGET),
    Row("thumbnail_binary", "a 200-wide JPEG thumbnail of a 6000x4000 JPEG, Resize.OutputBinary",
        resize(BINARY.format(args="200, 0, 1", out="{out}"), "{photo_6000}"), thumbnail_peers("{photo_6000}"),
        inputs=("photo_6000",), target=THUMBNAIL_TARGET),
    Row("heic_thumbnail", "a 200-wide JPEG thumbnail of a 4000x3000 HEIC without an embedded thumbnail "
        "(both decode with libheif and libde265, one thread)",
        resize("r.OutputSpic('{out}/spic.jpg', 200, 0, 1)", "{heic}"),
        {"vipsthumbnail": Cmd(["vipsthumbnail", "{heic}", "-s", "200", "-o", "{out}/vips.jpg[Q=75]"])},
        inputs=("heic",), target="at most 1.00x vipsthumbnail's time"),
    Row("avif_thumbnail", "a 200-wide JPEG thumbnail of a 4000x3000 AVIF (4:2:0), against avifdec writing the "
        "decoded picture as it is (.y4m) or as a JPEG, each plus a bare interpreter's start (all decode with "
        "libavif and dav1d, one thread)",
        resize("r.OutputSpic('{out}/spic.jpg', 200, 0, 1)", "{avif}"),
        {"avifdec .y4m + start": Cmd(["avifdec", "-c", "dav1d", "-j", "1", "{avif}", "{out}/a.y4m"],
                                     plus=[[PY, "-c", "pass"]]),
         "avifdec .jpg + start": Cmd(["avifdec", "-c", "dav1d", "-j", "1", "{avif}", "{out}/a.jpg"],
                                     plus=[[PY, "-c", "pass"]])},
        inputs=("avif",), target="at most 1.05x avifdec + the interpreter's start"),
    Row("full_spic", "OutputSpic of a 4000x3000 JPEG at its size",
        resize("r.OutputSpic('{out}/spic.jpg', 4000, 3000, 0)"), {"vips copy [Q=75]": vips("copy", "{photo}", "{out}/v.jpg[Q=75]")},
        inputs=("photo",), target="at most 1.00x vips; peak above bare at most 0.50x vips's peak"),
    Row("full_binary", "OutputBinary of a 4000x3000 JPEG at its size",
        resize(BINARY.format(args="4000, 3000, 0", out="{out}")),
        {"vips copy [subsample off]": vips("copy", "{photo}", "{out}/v.jpg[Q=75,subsample-mode=off]")},
        inputs=("photo",), target="at most 1.00x vips; peak above bare at most 1.00x vips's peak"),
    Row("crop", "CropImage of 2000x1500 at 1000,750 from a 4000x3000 JPEG",
        resize("r.CropImage('{out}/crop.jpg', 1000, 750, 2000, 1500)"),
        {"vips crop": vips("crop", "{photo}", "{out}/v.jpg[Q=75]", "1000", "750", "2000", "1500")},
        inputs=("photo",), target="at most 1.00x vips; peak above bare at most 0.50x vips's peak"),
    Row("rotate_90", "RotateImg 90, white, auto size, of a 4000x3000 JPEG; the bound: the same without the turning",
        resize("r.RotateImg('{out}/r.jpg', 90, 0xFFFFFF, True)"),
        {"vips rot d90": vips("rot", "{photo}", "{out}/v.jpg[Q=75]", "d90"), "bound": rotate_bound(90)},
        inputs=("photo", "photo_bmp", "canvas_90"), target="at most 1.15x its bound and at most 0.80x vips; peak above bare at most 1.00x vips's"),
    Row("rotate_30", "RotateImg 30, white, auto size, of a 4000x3000 JPEG; the bound: the same without the turning",
        resize("r.RotateImg('{out}/r.jpg', 30, 0xFFFFFF, True)"),
        {"vips rotate 30": vips("rotate", "{photo}", "{out}/v.jpg[Q=75]", "30", "--background", "255,255,255"),
         "bound": rotate_bound(30)},
        inputs=("photo", "photo_bmp", "canvas_30"), target="at most 1.40x its bound and at most 1.00x vips; peak above bare at most 1.00x vips's"),
    Row("watermark_img", "AddImgMark of a 400x200 BMP mark at 70 %, white keyed out, on a 4000x3000 JPEG",
        watermark("r.AddImgMark('{out}/img.jpg', 1800, 1400, 0xFFFFFF, 70)"),
        {"vips composite2": vips_over("mark70.png"), "composite -dissolve 70": magick_dissolve("mark.png")},
        inputs=("photo", "marks"), target="at most 0.80x vips; peak above bare at most 1.00x vips's"),
    Row("watermark_mask", "AddImgMark at 70 % through a fade mask",
        watermark("r.AddImgMark('{out}/mask.jpg', 1800, 1400, 0xFFFFFF, 70, '{marks}/mask.bmp')"),
        {"vips composite2": vips_over("masked70.png")}, inputs=("photo", "marks"), target="at most 0.80x vips"),
    Row("watermark_png", "AddImgMarkByPng of a 400x200 PNG mark at 70 %",
        watermark("r.AddImgMarkByPng('{out}/png.jpg', '{marks}/mark.png', 1800, 1400, 70)"),
        {"vips composite2": vips_over("mark70.png"), "composite -dissolve 70": magick_dissolve("mark.png")},
        inputs=("photo", "marks"), target="at most 0.80x vips; peak above bare at most 1.00x vips's"),
    Row("text_mark", "AddTxtMark of a 40-character line, DejaVu Sans 48 px, 3-pass shadow, on a 4000x3000 JPEG",
        text_mark(3), {"ImageMagick -annotate, -blur shadow": Cmd(["sh", "-c", MAGICK_TEXT]),
                       "vips text + composite2": Cmd(["sh", "-c", VIPS_TEXT])},
        inputs=("photo",), target="at most 0.80x the faster peer; peak above bare at most 1.00x vips's"),
    Row("text_mark_passes", "AddTxtMark with 50 shadow passes against 1",
        text_mark(50), {"ours, 1 pass": text_mark(1)}, inputs=("photo",), target="50 passes at most 1.5x 1 pass"),
    jpeg_row("2x2", "2x2"),
    jpeg_row("4x4", "1x1"),
    Row("decode", "LoadPictureFromBytes of a 6000x4000 JPEG and the first touch of its pixels",
        Cmd(gbench("bench_platform_decode", "LoadPictureAndTouchPixels").argv, timer="LoadPictureAndTouchPixels",
            env={"PICTORA_BENCH_JPEG": "{decode_jpeg}"}),
        {"djpeg -outfile /dev/null": Cmd(["djpeg", "-outfile", "/dev/null", "{decode_jpeg}"])},
        inputs=("decode_jpeg",), target="at most 1.10x djpeg"),
    stretch_row(200, 133),
    stretch_row(3000, 2000),
    blur_row(1, 300),
    blur_row(10, 30),
    blur_row(100, 3),
    Row("test2", "Test2 of a 4000x3000 JPEG at radius 10, saved as a BMP, as a whole process",
        Cmd([PY, "-c", "import pictora\nr = pictora.CreateObject('Pictora.Resize')\n"
             "r.Test2('{photo}', '{out}/blur.bmp', 0, 0, 10)\n"]),
        {"vips convasep (21-tap box)": vips("convasep", "{photo}", "{out}/v.v", "{box_21}")},
        inputs=("photo", "box_21"), target="peak above bare at most 1.00x vips's"),
    per_call_row("per_call_spic", "OutputSpic", "r.OutputSpic(sys.argv[2] + '/s.jpg', 4000, 3000, 0) == 1", "2x2"),
    per_call_row("per_call_binary", "OutputBinary", "len(r.OutputBinary(4000, 3000, 0)) > 1000", "1x1"),
    Row("server_job", "a server's object: a 4000x3000 JPEG loaded, then OutputSpic at its size, an 800-wide "
        "and a 200-wide thumbnail (for before/after runs of the peak)",
        resize("r.OutputSpic('{out}/a.jpg', 4000, 3000, 0) * r.OutputSpic('{out}/b.jpg', 800, 0, 1) * "
               "(len(r.OutputBinary(200, 0, 1)) > 100)"),
        {}, inputs=("photo",), target="none (for before/after runs)"),
    kernel("bitblt_24", "BitBlt of a 6000x4000 24-bit bitmap onto a 24-bit one", "bench_platform_stretch", "BM_BitBlt/24"),
    kernel("bitblt_32", "BitBlt of a 6000x4000 24-bit bitmap onto a 32-bit one", "bench_platform_stretch", "BM_BitBlt/32"),
    Row("import", "import pictora, beside the bare interpreter (8 runs a round)",
        Cmd([PY, "-c", "import pictora"]), {"python3 -c pass": Cmd([PY, "-c", "pass"])},
        target="at most 3 ms over the bare interpreter", repeat=8),
    Row("first_use", "the first use of the package (loads the native library), beside the bare interpreter",
        Cmd([PY, "-c", "import pictora; pictora.get_limits()"]), {"python3 -c pass": Cmd([PY, "-c", "pass"])},
        repeat=8, target="none (the import's cost is the row above)"),
    folder_row("jpeg", "jpg"),
    folder_row("webp", "webp"),
]
