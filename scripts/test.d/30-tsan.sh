#!/usr/bin/env bash
# The thread test under ThreadSanitizer: its own configuration in build/tsan, building
# and running only the component tests' thread cases.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build/tsan -G Ninja -DPICTORA_WERROR=ON -DPICTORA_SANITIZE=thread -DPICTORA_BENCH=OFF \
  -DPICTORA_PYTHON=OFF >/dev/null
cmake --build build/tsan -j 8 --target test_component
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  build/tsan/tests/component/test_component --gtest_filter='Threads*'
