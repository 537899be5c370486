#!/usr/bin/env bash
# A 200-pixel-wide JPEG thumbnail of a generated 6000x4000 JPEG, made by Resize (OutputSpic
# and OutputBinary) and beside it by vipsthumbnail, ImageMagick's convert -thumbnail and
# Pillow's draft + thumbnail, each as a whole single-threaded process on the same file in
# the same run. Prints the median wall time of several runs, the peak resident memory and
# both as ratios to vipsthumbnail.
#
# Resize is driven through the Python package when build/python has it, otherwise through
# build/bench/bench_facade_thumbnail --once. The peers are installed from
# scripts/packages.bench. Usage: bench/thumbnail_vs_peers.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/setup.sh scripts/packages.bench
runs=${1:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
py=/usr/bin/python3  # Debian's, with numpy and PIL

"$py" bench/make_photo.py 6000 4000 "$work/source.jpg"

export VIPS_CONCURRENCY=1 MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1
src=$work/source.jpg
if [ -f build/python/pictora/__init__.py ] || compgen -G "build/python/pictora*.so" >/dev/null; then
  driver="Python package"
  spic=(env PYTHONPATH=build/python "$py" -c "import pictora,sys; r=pictora.CreateObject('Pictora.Resize'); r.LoadSoucePic(sys.argv[1]); sys.exit(0 if r.OutputSpic(sys.argv[2], 200, 0, 1) == 1 else 1)" "$src" "$work/spic.jpg")
  binary=(env PYTHONPATH=build/python "$py" -c "import pictora,sys; r=pictora.CreateObject('Pictora.Resize'); r.LoadSoucePic(sys.argv[1]); b=r.OutputBinary(200, 0, 1); open(sys.argv[2],'wb').write(b); sys.exit(0 if isinstance(b, bytes) else 1)" "$src" "$work/binary.jpg")
else
  driver="C++ program (bench_facade_thumbnail --once; the Python package is not built)"
  [ -x build/bench/bench_facade_thumbnail ] || cmake --build build --target bench_facade_thumbnail >/dev/null
  spic=(build/bench/bench_facade_thumbnail --once "$src" "$work/spic.jpg" spic)
  binary=(build/bench/bench_facade_thumbnail --once "$src" "$work/binary.jpg" binary)
fi
vips=(vipsthumbnail "$src" -s 200 -o "$work/vips.jpg[Q=75]")
magick=(/usr/bin/convert "$src" -thumbnail 200x "$work/magick.jpg")
pillow=("$py" -c "import sys; from PIL import Image; im=Image.open(sys.argv[1]); im.draft('RGB', (200, 134)); im.thumbnail((200, 134)); im.save(sys.argv[2], quality=75)" "$src" "$work/pillow.jpg")

# Median wall time in milliseconds and the largest peak RSS in kilobytes over $runs runs.
measure() {
  "$py" - "$runs" "$@" <<'PY'
import statistics, subprocess, sys, time
runs, cmd = int(sys.argv[1]), sys.argv[2:]
times, peaks = [], []
for _ in range(runs):
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, capture_output=True, text=True)
    times.append((time.perf_counter() - start) * 1000)
    if done.returncode != 0:
        sys.exit("failed: " + " ".join(cmd) + "\n" + done.stderr)
    peaks.append(int(done.stderr.strip().splitlines()[-1]))
print(f"{statistics.median(times):.1f} {max(peaks)}")
PY
}

echo "Source: 6000x4000 JPEG ($(du -k "$src" | cut -f1) kB), $runs runs each, single-threaded"
echo "Resize driven by: $driver"
read -r vips_ms vips_kb < <(measure "${vips[@]}")
printf "%-26s %10s %10s %12s %12s\n" tool "time ms" "peak MB" "time/vips" "memory/vips"
row() {
  local name=$1 ms=$2 kb=$3
  "$py" -c "import sys; n,ms,kb,vms,vkb=sys.argv[1],*map(float,sys.argv[2:]); print(f'{n:<26} {ms:10.1f} {kb/1024:10.1f} {ms/vms:11.2f}x {kb/vkb:11.2f}x')" \
    "$name" "$ms" "$kb" "$vips_ms" "$vips_kb"
}
row vipsthumbnail "$vips_ms" "$vips_kb"
for tool in spic binary magick pillow; do
  case $tool in
    spic) name="Resize.OutputSpic"; read -r ms kb < <(measure "${spic[@]}") ;;
    binary) name="Resize.OutputBinary"; read -r ms kb < <(measure "${binary[@]}") ;;
    magick) name="convert -thumbnail"; read -r ms kb < <(measure "${magick[@]}") ;;
    pillow) name="Pillow draft+thumbnail"; read -r ms kb < <(measure "${pillow[@]}") ;;
  esac
  row "$name" "$ms" "$kb"
done
echo "Target: Resize at most 0.80x vipsthumbnail's time with no more peak memory."
