#!/usr/bin/env python3
"""pictora.Image beside its peers, in one run on the same pixels, single-threaded:

1. the pipeline job (a 6000x4000 JPEG -> a 480-wide thumbnail, a line of text with a soft
   shadow at the bottom-right, a PNG badge scaled to 15% of the width at the top-right,
   JPEG at quality 80) against the same job in Pillow (draft + thumbnail + ImageDraw +
   alpha_composite + save) and against the component's three-call form (OutputSpic, then
   AddTxtMark, then AddImgMarkByPng, each writing a JPEG the next one reads);
2. resize(1200, 900, filter="lanczos3") of 4000x3000 pixels against `vips resize 0.3
   --kernel lanczos3` (vips' own format in and out, one thread), and the same against
   Pillow's LANCZOS;
3. WebP (quality 80) and AVIF (quality 60: quantizer 25) saves of 1200x800 pixels
   against `cwebp -q 80` on a PPM of the same pixels and `avifenc -c aom -s 6 -j 1 -y 420
   --min 25 --max 25` on a PNG of them (Debian's avifenc reads no PPM).

Each figure is the best of several rounds (wall time); the ratios are ours / theirs.

    PYTHONPATH=build/python /usr/bin/python3 bench/pipeline_vs_peers.py [ROUNDS]
"""

import io
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

import pictora

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
TEXT = "© Pictora 2027"


def best(function, rounds):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return min(times) * 1000


def run(command, **kwargs):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)


def photo(width, height, seed=1):
    """A photo-like picture: smooth shapes, edges and grain."""
    y, x = np.mgrid[0:height, 0:width].astype(np.float32)
    u, v = x / width, y / height
    rng = np.random.default_rng(seed)
    wave = 40 * np.sin(u * 17 + v * 9) + 25 * np.cos(v * 23 - u * 5)
    grain = rng.normal(0, 6, (height, width)).astype(np.float32)
    rgb = np.stack([60 + 140 * u + wave + grain, 200 - 120 * v + 0.5 * wave + grain,
                    90 + 80 * u * v - wave + grain], axis=-1)
    return np.clip(rgb, 0, 255).astype(np.uint8)


def badge(size=256):
    """A round orange badge with a crisp edge and a white ring, as RGBA."""
    y, x = np.mgrid[0:size, 0:size].astype(np.float32)
    r = np.hypot(x - size / 2 + 0.5, y - size / 2 + 0.5)
    rgba = np.zeros((size, size, 4), np.uint8)
    rgba[..., 0], rgba[..., 1], rgba[..., 2] = 240, 140, 30
    ring = (r > size * 0.30) & (r < size * 0.36)
    rgba[ring, :3] = 255
    rgba[..., 3] = np.clip((size * 0.45 - r) * 127.5, 0, 255)  # a 2-pixel anti-aliased edge
    return rgba


def ours_job(source, badge_path):
    mark = pictora.open(badge_path)
    img = (pictora.open(source).thumbnail(480)
           .text(TEXT, size=20, anchor="bottom-right", shadow=pictora.Shadow(blur=3))
           .overlay(mark, width=0.15, anchor="top-right", margin=16))
    return img.tobytes("jpeg", quality=80)


def pillow_job(source, badge_path):
    im = Image.open(source)
    im.draft("RGB", (960, 640))
    im.thumbnail((480, 480))
    im = im.convert("RGBA")
    font = ImageFont.truetype(FONT, 20)
    left, top, right, bottom = font.getbbox(TEXT)
    x, y = im.width - 16 - (right - left) - left, im.height - 16 - (bottom - top) - top
    shadow = Image.new("L", im.size, 0)
    ImageDraw.Draw(shadow).text((x + 2, y + 2), TEXT, font=font, fill=153)
    shadow = shadow.filter(ImageFilter.GaussianBlur(3))
    im = Image.composite(Image.new("RGBA", im.size, (0, 0, 0, 255)), im, shadow)
    ImageDraw.Draw(im).text((x, y), TEXT, font=font, fill=(255, 255, 255, 255))
    mark = Image.open(badge_path).convert("RGBA")
    width = round(im.width * 0.15)
    mark = mark.resize((width, round(mark.height * width / mark.width)), Image.LANCZOS)
    layer = Image.new("RGBA", im.size, (0, 0, 0, 0))
    layer.paste(mark, (im.width - 16 - mark.width, 16))
    im = Image.alpha_composite(im, layer)
    out = io.BytesIO()
    im.convert("RGB").save(out, "JPEG", quality=80)
    return out.getvalue()


def component_job(source, badge_path, folder):
    """The three member calls a page makes today, each a JPEG file the next one reads."""
    first, second, third = (os.path.join(folder, n) for n in ("1.jpg", "2.jpg", "3.jpg"))
    for path in (first, second, third):
        if os.path.exists(path):
            os.unlink(path)
    r = pictora.CreateObject("Pictora.Resize")
    r.Quality = 80
    r.LoadSoucePic(source)
    r.OutputSpic(first, 480, 0, 1)
    r.Free()
    r = pictora.CreateObject("Pictora.Resize")
    r.Quality = 80
    r.LoadSoucePic(first)
    r.TxtMarkHeight = 20
    r.AddTxtMark(second, TEXT, 0xF4F4F4, 250, 270, 100, 0, 60, 45, 3, 3)
    r.Free()
    r = pictora.CreateObject("Pictora.Resize")
    r.Quality = 80
    r.LoadSoucePic(second)
    r.AddImgMarkByPng(third, badge_path, 208, 16, 100)  # x, y: the badge cannot be scaled
    r.Free()
    with open(third, "rb") as f:
        return f.read()


def line(name, ours, theirs, target=None):
    ratio = ours / theirs
    verdict = "" if target is None else ("  (target <= %.2f: %s)" % (target, "met" if ratio <= target else "NOT met"))
    print(f"  {name:<48} ours {ours:8.1f} ms  theirs {theirs:8.1f} ms  ratio {ratio:5.2f}{verdict}")


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    for tool in ("vips", "cwebp", "avifenc"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: ./scripts/setup.sh installs it")
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores; best of {rounds} rounds")
    with tempfile.TemporaryDirectory(prefix="pictora-bench-") as work:
        source = os.path.join(work, "photo.jpg")
        Image.fromarray(photo(6000, 4000)).save(source, quality=90)
        badge_path = os.path.join(work, "badge.png")
        Image.fromarray(badge()).save(badge_path)
        with open(os.path.join(work, "ours.jpg"), "wb") as f:
            f.write(ours_job(source, badge_path))
        with open(os.path.join(work, "pillow.jpg"), "wb") as f:
            f.write(pillow_job(source, badge_path))
        print("1. the pipeline job, 6000x4000 JPEG -> 480 wide + text with soft shadow + badge, JPEG q80")
        ours = best(lambda: ours_job(source, badge_path), rounds)
        line("pictora.Image vs Pillow", ours, best(lambda: pillow_job(source, badge_path), rounds), 0.5)
        line("pictora.Image vs the component's three calls", ours,
             best(lambda: component_job(source, badge_path, work), rounds), 0.6)

        print("2. resize 4000x3000 -> 1200x900, Lanczos3, one thread")
        pixels = photo(4000, 3000, seed=2)
        img = pictora.Image.from_array(pixels)
        ours = best(lambda: img.resize(1200, 900, filter="lanczos3"), rounds)
        v_in, v_out = os.path.join(work, "in.v"), os.path.join(work, "out.v")
        ppm = os.path.join(work, "in.ppm")
        Image.fromarray(pixels).save(ppm)
        run(["vips", "copy", ppm, v_in])
        env = {**os.environ, "VIPS_CONCURRENCY": "1"}
        vips = best(lambda: run(["vips", "resize", v_in, v_out, "0.3", "--kernel", "lanczos3"], env=env), rounds)
        line("resize vs vips resize (whole process)", ours, vips, 1.0)
        start = best(lambda: run(["vips", "copy", v_in, v_out], env=env), rounds)
        print(f"  {'':<48} (vips copy of the same file, load and save alone: {start:.1f} ms)")
        pil = Image.fromarray(pixels)
        line("resize vs Pillow LANCZOS", ours, best(lambda: pil.resize((1200, 900), Image.LANCZOS), rounds))

        print("3. saves of 1200x800 pixels")
        pixels = photo(1200, 800, seed=3)
        img = pictora.Image.from_array(pixels)
        ppm, png = os.path.join(work, "small.ppm"), os.path.join(work, "small.png")
        Image.fromarray(pixels).save(ppm)
        Image.fromarray(pixels).save(png, compress_level=1)
        out = os.path.join(work, "out.bin")
        line("WebP q80 vs cwebp -q 80", best(lambda: img.tobytes("webp", quality=80), rounds),
             best(lambda: run(["cwebp", "-quiet", "-q", "80", ppm, "-o", out]), rounds), 1.05)
        avif_rounds = max(2, rounds // 2)
        line("AVIF q60 vs avifenc -s 6 -j 1 --min 25 --max 25",
             best(lambda: img.tobytes("avif", quality=60), avif_rounds),
             best(lambda: run(["avifenc", "-c", "aom", "-s", "6", "-j", "1", "-y", "420", "--min", "25",
                               "--max", "25", png, out + ".avif"]), avif_rounds), 1.05)
        with open(out, "rb") as f:
            same = f.read() == img.tobytes("webp", quality=80)
        print(f"  the WebP bytes are cwebp's: {same}")
        keep = os.environ.get("PICTORA_BENCH_KEEP")
        if keep:  # the job's outputs, to look at
            os.makedirs(keep, exist_ok=True)
            mark = pictora.open(badge_path)
            img = (pictora.open(source).thumbnail(480)
                   .text(TEXT, size=20, anchor="bottom-right", shadow=pictora.Shadow(blur=3))
                   .overlay(mark, width=0.15, anchor="top-right", margin=16))
            for fmt in ("jpeg", "webp", "avif", "png"):
                img.save(os.path.join(keep, f"pipeline.{fmt}"), quality=None if fmt == "png" else 80)
            shutil.copy(os.path.join(work, "pillow.jpg"), keep)
            shutil.copy(os.path.join(work, "3.jpg"), os.path.join(keep, "component.jpg"))


if __name__ == "__main__":
    main()
