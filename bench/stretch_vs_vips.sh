#!/usr/bin/env bash
# HALFTONE StretchBlt of a 6000x4000 24-bit picture against `vips shrink` (box average) on
# the same uncompressed pixels, both single-threaded, for the reductions to 200x133 and to
# 3000x2000. Prints both times and ours / vips (below 1: ours is faster).
#
# The peer tools are installed from scripts/packages.bench. vips reads a .v file (its own
# uncompressed format, mapped, so no decoding is timed); its time is the best of several runs minus the best time of the same command
# on a 1x1 picture (process start-up). Ours is the Google Benchmark time of the kernel on
# pixels already in memory; vips's time includes reading the mapped file, so the time of
# `vips avg` (one pass over the same file) is printed as well, for judging that share.
set -euo pipefail
source "$(dirname "$0")/kernel_bench.sh" bench_platform_stretch

random_ppm 6000 4000 "$work/source.ppm"
printf 'P6 1 1 255\n\0\0\0' > "$work/tiny.ppm"
export VIPS_CONCURRENCY=1
vips copy "$work/source.ppm" "$work/source.v"
vips copy "$work/tiny.ppm" "$work/tiny.v"

source bench/timing.sh

json=$work/ours.json
"$bench" --ppm="$work/source.ppm" --benchmark_filter=StretchHalftone --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$json" 2>/dev/null

startup=$(best_us 7 vips shrink "$work/tiny.v" "$work/out_tiny.v" 1 1)
read_pass=$(best_us 7 vips avg "$work/source.v")
printf '%-22s %12s %12s %8s\n' reduction "vips (ms)" "ours (ms)" ratio
for case in "200 133" "3000 2000"; do
  set -- $case
  w=$1; h=$2
  hs=$(/usr/bin/python3 -c "print(6000 / $w)"); vs=$(/usr/bin/python3 -c "print(4000 / $h)")
  total=$(best_us 7 vips shrink "$work/source.v" "$work/out.v" "$hs" "$vs")
  ours=$(/usr/bin/python3 - "$json" "$w" "$h" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
name = f"BM_StretchHalftone/{sys.argv[2]}/{sys.argv[3]}_median"
print([b["real_time"] for b in data["benchmarks"] if b["name"] == name][0])
PY
)
  /usr/bin/python3 - "$w" "$h" "$total" "$startup" "$ours" <<'PY'
import sys
w, h, total, startup, ours = sys.argv[1], sys.argv[2], *map(float, sys.argv[3:])
vips = (total - startup) / 1000.0
print(f"{'6000x4000 -> ' + w + 'x' + h:22s} {vips:12.1f} {ours:12.1f} {ours / vips:8.2f}")
PY
done
/usr/bin/python3 -c "print(f'vips avg of the same file (one read of the input): {($read_pass - $startup) / 1000:.1f} ms')"
