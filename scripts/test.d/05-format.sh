#!/usr/bin/env bash
# The formatting gate: every C++ file of the tree laid out as .clang-format says, with
# Debian 12's clang-format 14. Run `scripts/format.sh` to reformat what it names.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/format-files.sh
mapfile -t files < <(format_files)
clang-format-14 --dry-run -Werror "${files[@]}"
echo "${#files[@]} files formatted as .clang-format says"
