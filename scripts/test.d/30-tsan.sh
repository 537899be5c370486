#!/usr/bin/env bash
# The thread test under ThreadSanitizer: its own configuration in build/tsan, building
# and running the component tests' thread cases (objects of several threads sharing
# bitmaps by handle among them), those of the colour transform cache and those of shared
# bitmap pixels, and the image pipeline's.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build/tsan -G Ninja -DPICTORA_WERROR=ON -DPICTORA_SANITIZE=thread -DPICTORA_BENCH=OFF \
  -DPICTORA_PYTHON=OFF >/dev/null
cmake --build build/tsan -j 8 --target test_component test_platform test_pipeline
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  build/tsan/tests/component/test_component --gtest_filter='Threads*:SharedBitmapThreads*'
# The cache of colour transforms, shared by every thread that decodes, the pixels that
# bitmaps in several threads share, and a metafile picture drawn from several threads.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  build/tsan/tests/platform/test_platform --gtest_filter='ColourProfileThreads*:DrawShared*:MetafileThreads*:PixelStore*'
# One image of the pipeline shared by several threads (its lazy decode, fonts, encoders).
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  build/tsan/tests/pipeline/test_pipeline --gtest_filter='PipelineThreads*'
