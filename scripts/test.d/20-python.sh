#!/usr/bin/env bash
# The Python package's tests (pytest with Debian's Python), against the package in
# build/python made by the plain build. Exit 5 (no tests collected) counts as a failure.
set -euo pipefail
cd "$(dirname "$0")/../.."
PYTHONPATH=build/python /usr/bin/python3 -m pytest -q tests/python
