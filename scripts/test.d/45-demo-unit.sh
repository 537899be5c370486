#!/usr/bin/env bash
# The demo server's own tests (form parsing, limits, temporary folders), run against a
# stand-in for the component, and the check that the README's member table is current.
set -euo pipefail
cd "$(dirname "$0")/../.."
PYTHONPATH="$PWD/build/python" /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/demo
