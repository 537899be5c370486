#!/usr/bin/env bash
# Reformats every C++ file that the formatting gate covers, in place.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/format-files.sh
mapfile -t files < <(format_files)
clang-format-14 -i "${files[@]}"
