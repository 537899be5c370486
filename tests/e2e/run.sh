#!/usr/bin/env bash
# The browser test of the demo page: installs playwright-core from the lock file, starts
# demo/server.py on a free port (the kernel picks it), runs the test in Debian's headless
# Chromium, and stops the server. Exits non-zero when a check fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v npm >/dev/null; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq npm
fi
(cd tests/e2e && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
mkdir -p build/e2e
PYTHONPATH="$PWD/build/python" /usr/bin/python3 demo/server.py --port 0 \
  --samples build/e2e/samples >build/e2e/server.out 2>build/e2e/server.log &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
url=""
for _ in $(seq 300); do
  url=$(grep -o 'http://127\.0\.0\.1:[0-9]*/' build/e2e/server.out || true)
  [ -n "$url" ] && break
  kill -0 "$server" 2>/dev/null || { cat build/e2e/server.log >&2; echo "demo server did not start" >&2; exit 1; }
  sleep 0.1
done
[ -n "$url" ] || { echo "demo server printed no address" >&2; exit 1; }
echo "demo server at $url"
status=0
(cd tests/e2e && PICTORA_DEMO_URL="$url" node --test demo.test.mjs) || status=$?
[ "$status" -eq 0 ] || { echo "--- server log" >&2; tail -n 40 build/e2e/server.log >&2; }
exit "$status"
