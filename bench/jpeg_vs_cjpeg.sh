#!/usr/bin/env bash
# Our encoder beside libjpeg-turbo's cjpeg on the same 4000 x 3000 pixels, single-threaded,
# quality 75: cjpeg with its fixed tables and with -optimize -dct float, each with
# -sample 2x2 and -sample 1x1, against bench_jpeg_encode with (2,2,1,1,1,1) and
# (4,4,4,4,4,4). Prints the best time of each over several rounds, the ratios and the
# output sizes.
# Usage: bench/jpeg_vs_cjpeg.sh [build-dir]   (build first: cmake --build build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
bench="$build/bench/bench_jpeg_encode"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
runs=7

"$bench" --ppm="$work/in.ppm"
# Our quantisation tables, for a cjpeg run that differs from ours only in what the tables
# cannot explain: its transform, its chroma reduction and its Huffman coding. Written in
# natural order, as cjpeg's -qtables reads them, from the DQT segments of our stream.
"$bench" --jpeg="$work/ours.jpg"
/usr/bin/python3 - "$work/ours.jpg" > "$work/our_tables.txt" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
zigzag = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41,
          34, 27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30,
          37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63]
at = 2
while at + 4 <= len(data) and data[at] == 0xFF and data[at + 1] != 0xDA:
    length = int.from_bytes(data[at + 2:at + 4], "big")
    if data[at + 1] == 0xDB:  # one 8-bit table per segment
        natural = [0] * 64
        for k, value in enumerate(data[at + 5:at + 69]):
            natural[zigzag[k]] = value
        for row in range(8):
            print(" ".join(str(v) for v in natural[8 * row:8 * row + 8]))
        print()
    at += 2 + length
PY

# Every command runs once per round, the rounds one after another, all on the same core:
# load that comes and goes on a shared machine then slows every tool alike, and the best
# round of each is kept.
pin=(taskset -c "$(( $(nproc) - 1 ))")
source "$root/bench/timing.sh"
ms_of() { echo $(( $(wall_us "${pin[@]}" "$@") / 1000 )); }  # wall time of a pinned command
declare -A time size
keep_best() {  # $1: key, $2: milliseconds
  if [ -z "${time[$1]:-}" ] || [ "$2" -lt "${time[$1]}" ]; then time[$1]=$2; fi
}
for _ in $(seq "$runs"); do
  for sampling in 2x2 1x1; do
    keep_best "fixed_$sampling" "$(ms_of cjpeg -quality 75 -sample "$sampling" \
      -outfile "$work/fixed_$sampling.jpg" "$work/in.ppm")"
    keep_best "opt_$sampling" "$(ms_of cjpeg -quality 75 -optimize -dct float -sample "$sampling" \
      -outfile "$work/opt_$sampling.jpg" "$work/in.ppm")"
  done
  keep_best read "$(ms_of cat "$work/in.ppm")"
  # Ours: each benchmark's mean over its iterations in this round (the canvas is made
  # before the timing starts).
  "${pin[@]}" "$bench" --benchmark_filter="^BM_Encode_" --benchmark_format=csv 2>/dev/null > "$work/ours.csv"
  for name in 2x2 4x4; do
    keep_best "ours_$name" "$(/usr/bin/python3 - "$work/ours.csv" "BM_Encode_$name" <<'PY'
import csv, sys
rows = list(csv.reader(line for line in open(sys.argv[1]) if not line.startswith(("Run", "--"))))
header = rows[0]
row = next(r for r in rows[1:] if r[0].startswith(sys.argv[2]))
print(round(float(row[header.index("real_time")])))
print(round(float(row[header.index("bytes")])), file=open(sys.argv[1] + "." + sys.argv[2], "w"))
PY
)"
    size[ours_$name]=$(cat "$work/ours.csv.BM_Encode_$name")
  done
done
for sampling in 2x2 1x1; do
  size[fixed_$sampling]=$(stat -c %s "$work/fixed_$sampling.jpg")
  size[opt_$sampling]=$(stat -c %s "$work/opt_$sampling.jpg")
  cjpeg -qtables "$work/our_tables.txt" -qslots 0,1,1 -optimize -dct float -sample "$sampling" \
    -outfile "$work/same_$sampling.jpg" "$work/in.ppm"
  size[same_$sampling]=$(stat -c %s "$work/same_$sampling.jpg")
done
read_ms=${time[read]}

printf "%-34s %9s %11s\n" "run" "time ms" "bytes"
printf "%-34s %9s %11s\n" "reading the PPM (cat)" "$read_ms" "-"
for sampling in 2x2 1x1; do
  if [ "$sampling" = 2x2 ]; then name=2x2; label="(2,2,1,1,1,1)"; else name=4x4; label="(4,4,4,4,4,4)"; fi
  our_time=${time[ours_$name]}
  our_size=${size[ours_$name]}
  printf "%-34s %9s %11s\n" "cjpeg -q75 -sample $sampling" "${time[fixed_$sampling]}" "${size[fixed_$sampling]}"
  printf "%-34s %9s %11s\n" "cjpeg -q75 -optimize -dct float $sampling" "${time[opt_$sampling]}" "${size[opt_$sampling]}"
  printf "%-34s %9s %11s\n" "cjpeg ... with our tables $sampling" "-" "${size[same_$sampling]}"
  printf "%-34s %9s %11s\n" "pictora $label" "$our_time" "$our_size"
  /usr/bin/python3 - "$our_time" "${time[fixed_$sampling]}" "${time[opt_$sampling]}" "$our_size" \
    "${size[opt_$sampling]}" "$read_ms" "${size[same_$sampling]}" <<'PY'
import sys
ours, fixed, opt, our_size, opt_size, read, same_size = map(float, sys.argv[1:])
print(f"  time ratio to cjpeg fixed tables: {ours / fixed:.2f}x "
      f"({ours / max(fixed - read, 1):.2f}x without its PPM read); to -optimize: {ours / opt:.2f}x")
print(f"  size ratio to cjpeg -optimize -dct float: {our_size / opt_size:.4f}; "
      f"with our tables: {our_size / same_size:.4f}")
PY
done
