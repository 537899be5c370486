#!/usr/bin/env bash
# AddTxtMark of a 40-character line with a 3-pass shadow onto a 4000x3000 JPEG, as whole
# processes, single-threaded, beside ImageMagick (`-annotate`, with the shadow made by its
# usual idiom: the text drawn on a transparent layer and softened with `-blur`, then
# composited) and vips (`vips text` for the line and its shadow, then one `composite2`
# onto the picture). Same picture, same font file and size (DejaVu Sans, 48 pixels), same
# place, JPEG quality 75, all in the same run; each time is the best of 5 runs of the whole
# command line (process start-up included). Also ours with 50 shadow passes against 1.
# Prints the times and the ratios ours / peer (below 1: ours is faster).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/setup.sh scripts/packages.bench
build=${BUILD:-build}
[ -f "$build/python/pictora/__init__.py" ] || { cmake -S . -B "$build" -G Ninja >/dev/null; cmake --build "$build"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VIPS_CONCURRENCY=1 MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
text="Pictora watermark test line, 40 chars ok"  # 40 characters
[ ${#text} -eq 40 ]

# The benchmarks' photograph-like 4000x3000 JPEG.
/usr/bin/python3 bench/make_photo.py 4000 3000 "$work/in.jpg"

source bench/timing.sh

ours() {  # ours N: AddTxtMark with N shadow passes
  PYTHONPATH=$build/python /usr/bin/python3 - "$work/in.jpg" "$work/ours.jpg" "$text" "$1" <<'PY'
import sys, pictora
source, target, text, passes = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
r = pictora.CreateObject("Pictora.Resize")
r.LoadSoucePic(source)
r.TxtMarkFont = "DejaVu Sans"
r.TxtMarkHeight = 12  # 48 pixels
ok = r.AddTxtMark(target, text, 0xF4F4F4, 200, 100, 100, 0, 60, 45, 4, passes - 1)
sys.exit(0 if ok == 1 else r.ErrorInfo())
PY
}

magick_idiom() {
  convert "$work/in.jpg" \
    \( -size 4000x3000 xc:none -font "$font" -pointsize 48 -fill black \
       -annotate +104+248 "$text" -blur 0x2 \) -composite \
    -font "$font" -pointsize 48 -fill "#F4F4F4" -annotate +100+244 "$text" \
    -quality 75 "$work/magick.jpg"
}

vips_pipeline() {
  vips text "$work/mask.v" "$text" --fontfile "$font" --font "DejaVu Sans 48" --dpi 72
  # The shadow: the mask softened, black with the mask as alpha; the text: near white.
  vips gaussblur "$work/mask.v" "$work/soft.v" 2
  vips linear "$work/soft.v" "$work/zero.v" 0 0 --uchar
  vips bandjoin "$work/zero.v $work/zero.v $work/zero.v $work/soft.v" "$work/shadow4.v"
  vips copy "$work/shadow4.v" "$work/shadow.v" --interpretation srgb
  vips linear "$work/mask.v" "$work/white.v" 0 244 --uchar
  vips bandjoin "$work/white.v $work/white.v $work/white.v $work/mask.v" "$work/line4.v"
  vips copy "$work/line4.v" "$work/line.v" --interpretation srgb
  vips embed "$work/shadow.v" "$work/shadow_room.v" 4 4 1800 80
  vips composite2 "$work/shadow_room.v" "$work/line.v" "$work/overlay.v" over
  vips composite2 "$work/in.jpg" "$work/overlay.v" "$work/vips.jpg[Q=75]" over --x 100 --y 200
}

ours 3 && magick_idiom && vips_pipeline  # each must work before it is timed
t3=$(best_ms 5 ours 3 2>/dev/null)
t1=$(best_ms 5 ours 1 2>/dev/null)
t50=$(best_ms 5 ours 50 2>/dev/null)
tm=$(best_ms 5 magick_idiom 2>/dev/null)
tv=$(best_ms 5 vips_pipeline 2>/dev/null)
startup=$(best_ms 5 /usr/bin/python3 -c "import sys; sys.path.insert(0, '$build/python'); import pictora" 2>/dev/null)
printf '%-44s %8s\n' "command (4000x3000 JPEG, 40-character line)" "ms"
printf '%-44s %8d\n' "ours, AddTxtMark, 3 shadow passes" "$t3"
printf '%-44s %8d\n' "  of which Python start-up and import" "$startup"
printf '%-44s %8d\n' "ImageMagick, -annotate and -blur shadow" "$tm"
printf '%-44s %8d\n' "vips, text + composite2" "$tv"
printf '%-44s %8d\n' "ours, 1 shadow pass" "$t1"
printf '%-44s %8d\n' "ours, 50 shadow passes" "$t50"
/usr/bin/python3 - "$t3" "$tm" "$tv" "$t1" "$t50" <<'PY'
import sys
t3, tm, tv, t1, t50 = map(int, sys.argv[1:])
print(f"ours / ImageMagick        {t3 / tm:.2f}")
print(f"ours / vips               {t3 / tv:.2f}")
print(f"ours / faster peer        {t3 / min(tm, tv):.2f}   (target: at most 0.8)")
print(f"50 passes / 1 pass        {t50 / t1:.2f}   (target: at most 1.5)")
PY
