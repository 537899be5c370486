// The 1/8 JPEG decode of pictures from a quarter of a megapixel to two: the component's
// own fast decode against libjpeg's, both on the same bytes, to place the size from which
// the reader takes the fast one (its lookups cost a fixed time to build).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/picture/jpeg_eighth.h"
#include "platform/picture/jpeg_shim.h"
#include "support/picture_files.h"

namespace {

// The decode benchmarks' scene (colour waves with grain), quality 90, 4:2:0, 4:3.
std::vector<uint8_t> Photo(int width) {
  uint32_t noise = 1;
  pictora::testing::JpegOptions options;
  options.quality = 90;
  return pictora::testing::WriteJpeg(options, width, width * 3 / 4, [&](int x, int y) {
    noise = noise * 1664525u + 1013904223u;
    const int grain = static_cast<int>(noise >> 28) - 8;
    const double v =
        128 + 60 * std::sin(x / 190.0) * std::cos(y / 230.0) + 30 * std::sin((x + y) / 37.0);
    const auto r = static_cast<uint8_t>(std::clamp(v + grain, 0.0, 255.0));
    return pictora::testing::Bgr{static_cast<uint8_t>(y), static_cast<uint8_t>(255 - r), r};
  });
}

void Eighth(benchmark::State& state, bool fast) {
  const std::vector<uint8_t> bytes = Photo(static_cast<int>(state.range(0)));
  auto shim = std::make_unique<pictora::picture::JpegShim>();
  std::vector<uint8_t> pixels, scratch;
  for (auto _ : state) {
    bool ok = pictora::picture::JpegShimOpen(shim.get(), bytes.data(), bytes.size(), 8, 100);
    const ptrdiff_t step = ptrdiff_t{shim->width} * 3;
    pixels.resize(size_t{shim->width} * shim->height * 3);
    scratch.resize(size_t{shim->width} * 4);
    ok = ok &&
         (fast ? pictora::picture::DecodeJpegEighth(shim->cinfo,
                                                    pictora::picture::JpegShimUnread(shim.get()),
                                                    100, pixels.data(), step)
               : pictora::picture::JpegShimRead(shim.get(), pixels.data(), step, scratch.data()));
    pictora::picture::JpegShimClose(shim.get());
    if (!ok) {
      state.SkipWithError("not decoded");
      break;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
}
void FastEighth(benchmark::State& state) { Eighth(state, true); }
void LibjpegEighth(benchmark::State& state) { Eighth(state, false); }
// Widths 600 to 1600 at 4:3: 0.27 to 1.9 megapixels.
BENCHMARK(FastEighth)->DenseRange(600, 1600, 200)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(LibjpegEighth)->DenseRange(600, 1600, 200)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
