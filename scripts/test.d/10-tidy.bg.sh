#!/usr/bin/env bash
# clang-tidy over every C++ file of the tree with the checks of .clang-tidy, all cores in
# parallel: the files of the plain build (build/compile_commands.json) and the fuzz targets
# (their compile commands from a configure of their own, nothing built). Any report fails the
# step, and so does a check left out of .clang-tidy without its reason. The test command runs
# it in the background (its name ends in .bg.sh), in the core time that the single-process
# steps after it (the Python tests, Valgrind, the fuzzing itself) leave idle.
#
# Highway's kernels are checked for their static target alone (HWY_COMPILE_ONLY_STATIC): the
# code is the same for every target, and parsing it once per target would triple their cost.
# Unused parameters are the compiler's to report (-Wextra in every build); clang would also
# report those PHP's function macros declare.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

missing=()
for check in $(sed -n '/^Checks:/,/^[A-Za-z]/p' .clang-tidy | grep -oE '^\s+-[a-z][a-z0-9.-]*' | tr -d ' '); do
  grep -q "^# ${check}:" .clang-tidy || missing+=("$check")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo ".clang-tidy leaves out ${missing[*]} without a reason (a line '# -check: why')" >&2
  exit 1
fi

[ -f build/compile_commands.json ] || { echo "build first: no build/compile_commands.json" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The fuzz targets' replay programs build with any compiler; their commands are all we need.
cmake -S . -B "$work/fuzz" -G Ninja -DPICTORA_FUZZ=ON -DPICTORA_BENCH=OFF -DPICTORA_PYTHON=OFF >/dev/null
/usr/bin/python3 - "$root" "$work/fuzz/compile_commands.json" "$work/compile_commands.json" <<'PY'
import json, os, sys
root, fuzz, out = sys.argv[1:]
entries = json.load(open(os.path.join(root, "build", "compile_commands.json")))
entries += [e for e in json.load(open(fuzz)) if e["file"].startswith(os.path.join(root, "fuzz") + "/")]
json.dump(entries, open(out, "w"))
PY

start=$SECONDS
if ! run-clang-tidy-14 -p "$work" -j "$(nproc)" -quiet -extra-arg=-DHWY_COMPILE_ONLY_STATIC=1 \
     -extra-arg=-Wno-unused-parameter "^$root/(src|bindings|tests|bench|fuzz)/" >"$work/tidy.log" 2>&1; then
  sed 's/\x1b\[[0-9;]*m//g' "$work/tidy.log" | grep -v '^clang-tidy-14 \|warnings generated' | head -n 200
  echo "clang-tidy reported the above (.clang-tidy says which checks run)" >&2
  exit 1
fi
files=$(/usr/bin/python3 -c "import json, re, sys; print(len({e['file'] for e in json.load(open(sys.argv[1])) if re.match(sys.argv[2], e['file'])}))" \
  "$work/compile_commands.json" "^$root/(src|bindings|tests|bench|fuzz)/")
echo "clang-tidy: $files files, no reports, $((SECONDS - start)) s"
