#!/usr/bin/env bash
# The main job: installs what is missing, builds into build/, then serves the demo page on
# 127.0.0.1 (default port 8080) until Ctrl+C.
#   ./scripts/demo.sh [--port N]
set -euo pipefail
cd "$(dirname "$0")/.."
port=8080
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port=${2:?--port needs a number}; shift 2 ;;
    --port=*) port=${1#--port=}; shift ;;
    -h|--help) sed -n '2,4s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "unknown argument: $1 (use --port N)" >&2; exit 2 ;;
  esac
done
case "$port" in ''|*[!0-9]*) echo "--port needs a number, not '$port'" >&2; exit 2 ;; esac
./scripts/setup.sh
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$jobs"
PYTHONPATH="$PWD/build/python" exec /usr/bin/python3 demo/server.py --port "$port"
