#!/usr/bin/env bash
# The demo page in headless Chromium (tests/e2e/run.sh starts and stops the server).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec bash tests/e2e/run.sh
