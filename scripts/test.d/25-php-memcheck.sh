#!/usr/bin/env bash
# The PHP extension's .phpt tests once more with PHP's test runner running each script
# under Valgrind's memcheck (the extension is loaded into Debian's php, which no sanitizer
# build can be). A test with an invalid access or a leak fails. Uses the plain build.
set -euo pipefail
cd "$(dirname "$0")/../.."
extension=$PWD/build/php/pictora.so
[ -f "$extension" ] || { echo "no $extension: the plain build makes it" >&2; exit 1; }
runner=$(php-config8.2 --extension-dir)/build/run-tests.php
[ -f "$runner" ] || runner=/usr/lib/php/build/run-tests.php
NO_INTERACTION=1 REPORT_EXIT_STATUS=1 PICTORA_PHP_EXTENSION=$extension \
  PICTORA_PYTHON_PATH=$PWD/build/python \
  php -n "$runner" -q -m --show-diff -j4 -P -d extension="$extension" tests/php
