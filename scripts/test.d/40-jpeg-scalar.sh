#!/usr/bin/env bash
# The encoder's tests once more with the scalar kernels forced, in the plain and the
# ASan+UBSan builds: the scalar code is the definition the vectorised path must match.
set -euo pipefail
for dir in build build/asan; do
  PICTORA_JPEG_SCALAR=1 ctest --test-dir "$dir" --output-on-failure -j 8 -L '^jpeg$'
done
