#!/usr/bin/env bash
# Runs every test: installs what is missing, builds into build/ (plain and ASan+UBSan
# configurations), runs the C++ tests under CTest in both, then every step in
# scripts/test.d/. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=$(nproc)

configure_and_test() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== plain build"
configure_and_test build
echo "== ASan+UBSan build"
configure_and_test build/asan -DPICTORA_SANITIZE=address,undefined -DPICTORA_BENCH=OFF -DPICTORA_PYTHON=OFF
# Further test runs (Python, sanitizer variants, fuzzing, the browser test), in name order.
for step in scripts/test.d/*.sh; do
  [ -e "$step" ] || continue
  echo "== $(basename "$step")"
  bash "$step"
done
echo "All test runs passed."
