#!/usr/bin/env bash
# The whole C++ suite once more with every vectorised kernel standing aside for its scalar
# twin, in the plain and the ASan+UBSan builds: the scalar code is the definition the
# vectorised paths must match, byte for byte.
set -euo pipefail
cd "$(dirname "$0")/../.."
for dir in build build/asan; do
  PICTORA_SCALAR=1 ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
done
