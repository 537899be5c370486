#!/usr/bin/env bash
# Runs every test: installs what is missing, builds into build/ (plain and ASan+UBSan
# configurations, warnings as errors), runs the C++ tests under CTest in both, builds the
# Release configuration a packager makes, then every step in scripts/test.d/. Exits
# non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=$(nproc)

# Warnings are errors in every build the tests make (a user's own build only reports them).
configure_and_test() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DPICTORA_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== plain build"
configure_and_test build
echo "== ASan+UBSan build"
configure_and_test build/asan -DPICTORA_SANITIZE=address,undefined -DPICTORA_BENCH=OFF -DPICTORA_PYTHON=OFF
# The packager's build as a packager types it: a Release build with the default options
# (warnings reported, not errors) must build. As root the package step (60-packages.sh)
# makes exactly that build inside dpkg-buildpackage, so it is not made twice.
if [ "$(id -u)" -ne 0 ]; then
  echo "== Release build"
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPICTORA_WERROR=OFF >/dev/null
  cmake --build build/release -j "$jobs"
else
  echo "== Release build: made by the package step (scripts/test.d/60-packages.sh)"
fi
# Further test runs (Python, sanitizer variants, fuzzing, the browser test), in name order.
# A step named *.bg.sh runs at low priority beside the steps after it, in the core time their
# single-process parts leave idle; the command waits for it, shows its output and fails with
# it. It is waited for before the steps from 60 on at the latest: the package step hides
# build/, whose generated headers a background step may still be reading. Leaving early ends
# it (its process group).
background=()
trap 'for p in "${background[@]%%:*}"; do kill -- -"$p" 2>/dev/null || true; done' EXIT
finish_background() {
  for entry in "${background[@]}"; do
    local name=${entry#*:} status=0
    echo "== $name (its end)"
    wait "${entry%%:*}" || status=$?
    cat "build/$name.log"
    [ "$status" -eq 0 ] || { echo "$name failed" >&2; exit 1; }
  done
  background=()
}
for step in scripts/test.d/*.sh; do
  [ -e "$step" ] || continue
  name=$(basename "$step")
  [[ $name < 60 ]] || finish_background
  case $name in
    *.bg.sh)
      echo "== $name (in the background)"
      setsid nice bash "$step" >"build/$name.log" 2>&1 &
      background+=("$!:$name") ;;
    *)
      echo "== $name"
      bash "$step" ;;
  esac
done
finish_background
echo "All test runs passed."
