#!/usr/bin/env bash
# The PHP extension's .phpt tests once more with PHP's test runner running each script
# under Valgrind's memcheck (the extension is loaded into Debian's php, which no sanitizer
# build can be). A test with an invalid access or a leak fails. Uses the plain build.
set -euo pipefail
cd "$(dirname "$0")/../.."
run_phpt=$PWD/build/php/run-phpt
[ -x "$run_phpt" ] || { echo "no $run_phpt: the plain build makes it" >&2; exit 1; }
# Valgrind follows every process a test starts: not Apache (the per-site settings test),
# whose Debian-built mod_php it misreads, and not ld.so's reads of RPATH entries (see the
# suppressions file).
export VALGRIND_OPTS="--trace-children-skip=*/apache2 --suppressions=$PWD/tests/php/valgrind.supp"
"$run_phpt" -m tests/php
