#!/usr/bin/env bash
# The folder command against vipsthumbnail on a folder of generated 12-megapixel JPEGs
# (4000x3000, each one different): `python3 -m pictora.thumbnail SRC -o DIR -s 200 --jobs 8`
# against `vipsthumbnail -s 200 -o DIR/%s.jpg` over the same files in 8 parallel processes
# (xargs -P 8), both with a warm file cache, in the same run. Prints the best wall time of
# each over the rounds and their ratio (pictora / vipsthumbnail). FORMAT=webp (or avif,
# png) makes both write that format instead of JPEG: `--format webp` and `%s.webp`.
#
# Usage: [FORMAT=jpeg|webp|avif|png] bench/thumbnail_folder_vs_vips.sh [PICTURES] [ROUNDS]
#        (defaults jpeg, 200 and 3)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/setup.sh scripts/packages.bench
count=${1:-200}
rounds=${2:-3}
jobs=8
format=${FORMAT:-jpeg}
case "$format" in jpeg) ending=jpg ;; webp | avif | png) ending=$format ;; *) echo "FORMAT: jpeg, webp, avif or png" >&2; exit 2 ;; esac
py=/usr/bin/python3  # Debian's, with numpy and PIL
[ -f build/python/pictora/thumbnail.py ] || { echo "build first: cmake --build build" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"

echo "making $count pictures of 4000x3000 ..." >&2
"$py" - "$work/src" "$count" "$jobs" <<'PY'
import multiprocessing, sys
import numpy as np
from PIL import Image

folder, count, jobs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
h, w = 3000, 4000
y, x = np.mgrid[0:h, 0:w].astype(np.float32)
u, v = x / w, y / h

def make(i):
    rng = np.random.default_rng(i)
    a, b, c = rng.uniform(3, 30, 3)
    wave = 40 * np.sin(u * a + v * b) + 25 * np.cos(v * c - u * 5)
    grain = rng.normal(0, 5, (h, w)).astype(np.float32)
    rgb = np.stack([60 + 140 * u + wave + grain, 200 - 120 * v + 0.5 * wave + grain,
                    90 + 80 * u * v - wave + grain], axis=-1)
    Image.fromarray(np.clip(rgb, 0, 255).astype(np.uint8)).save(f"{folder}/p{i:04}.jpg", quality=85)

with multiprocessing.Pool(jobs) as pool:
    pool.map(make, range(count))
PY
du -sh "$work/src" >&2
cat "$work/src"/*.jpg >/dev/null  # warm the file cache for both

source bench/timing.sh
run_pictora() {
  rm -rf "$work/ours"
  PYTHONPATH=build/python "$py" -m pictora.thumbnail "$work/src" -o "$work/ours" -s 200 --jobs "$jobs" --format "$format" 2>/dev/null
}
run_vips() {
  rm -rf "$work/vips" && mkdir "$work/vips"
  find "$work/src" -name '*.jpg' -print0 |
    xargs -0 -P "$jobs" -n $(( (count + jobs - 1) / jobs )) vipsthumbnail -s 200 -o "$work/vips/%s.$ending"
}
best_ours=0; best_vips=0
for round in $(seq "$rounds"); do
  v=$(( $(wall_us run_vips) / 1000 )); o=$(( $(wall_us run_pictora) / 1000 ))
  echo "round $round: pictora ${o} ms, vipsthumbnail ${v} ms" >&2
  (( best_vips == 0 || v < best_vips )) && best_vips=$v
  (( best_ours == 0 || o < best_ours )) && best_ours=$o
done
[ "$(ls "$work/ours" | wc -l)" -eq "$count" ] && [ "$(ls "$work/vips" | wc -l)" -eq "$count" ] ||
  { echo "not every thumbnail was made" >&2; exit 1; }
printf '%d pictures of 4000x3000 to %s, %d processes, best of %d rounds, load average %s\n' \
  "$count" "$format" "$jobs" "$rounds" "$(cut -d' ' -f1 /proc/loadavg)"
printf 'pictora.thumbnail  %6d ms\n' "$best_ours"
printf 'vipsthumbnail      %6d ms\n' "$best_vips"
printf 'ratio              %6s   (target at most 0.80)\n' \
  "$("$py" -c "import sys; print(f'{int(sys.argv[1]) / int(sys.argv[2]):.2f}')" "$best_ours" "$best_vips")"
