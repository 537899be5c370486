#!/usr/bin/env bash
# Writes known_streams.txt: the FNV-1a 64 hash of each stream of the known-answer test,
# after checking that libjpeg-turbo's djpeg decodes every one of them without a warning.
# Run from anywhere after building into build/: tests/jpeg/data/make_known_streams.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
PICTORA_JPEG_KAT_OUT="$out" "$root/build/tests/jpeg/test_jpeg" \
  --gtest_filter=KnownAnswer.* >/dev/null
{
  echo "# name fnv1a64 (written by make_known_streams.sh; every stream decoded by djpeg)"
  for f in "$out"/*.jpg; do
    messages="$(djpeg -outfile /dev/null "$f" 2>&1)" || { echo "djpeg failed on $f" >&2; exit 1; }
    if [ -n "$messages" ]; then echo "djpeg warned on $f: $messages" >&2; exit 1; fi
    hash="$(/usr/bin/python3 -c '
import sys
h = 0xcbf29ce484222325
for b in open(sys.argv[1], "rb").read():
    h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
print("%016x" % h)' "$f")"
    echo "$(basename "$f" .jpg) $hash"
  done
} > "$out/known_streams.txt"
mv "$out/known_streams.txt" "$here/known_streams.txt"
echo "wrote $here/known_streams.txt"
