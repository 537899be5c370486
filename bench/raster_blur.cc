// The box blur of a 4000 x 3000 32-bit picture, single-threaded, at radii 1, 10 and 100,
// vectorised and scalar. "Mpixels" counts picture megapixels per second. This is the
// whole of FastBlur's work: it reads the saved pixels and writes the surface.
//
// --ppm=PATH takes the pixels from a binary PPM of that size instead of random ones
// (the blur_* rows of bench/compare.py give Pillow, ImageMagick and this benchmark the same
// input).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ppm.h"
#include "raster/box_blur.h"

namespace {

using namespace pictora::raster;

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;
std::string g_ppm;

std::vector<uint8_t> SourcePixels() {
  std::vector<uint8_t> bgrx(4 * size_t(kWidth) * kHeight);
  std::vector<uint8_t> rgb(3 * size_t(kWidth) * kHeight);
  bool read = false;
  if (!g_ppm.empty()) {
    read = pictora::bench::ReadPpm(g_ppm, kWidth, kHeight, rgb);
    if (!read) std::fprintf(stderr, "%s: not a %dx%d binary PPM\n", g_ppm.c_str(), kWidth, kHeight);
  }
  if (!read) {
    std::mt19937 rng(1);
    for (uint8_t& b : rgb) b = static_cast<uint8_t>(rng());
  }
  for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i) {
    bgrx[4 * i] = rgb[3 * i + 2], bgrx[4 * i + 1] = rgb[3 * i + 1], bgrx[4 * i + 2] = rgb[3 * i];
  }
  return bgrx;
}

void Blur(benchmark::State& state, const BlurKernels& kernels) {
  static const std::vector<uint8_t> src = SourcePixels();
  std::vector<uint8_t> dst(src.size());
  using pictora::pixels::PixelFormat;
  const PixelView in = PixelView::Of(const_cast<uint8_t*>(src.data()), kWidth, kHeight, 4 * kWidth,
                                     PixelFormat::kBgrx32);
  const PixelView out =
      PixelView::Of(dst.data(), kWidth, kHeight, 4 * kWidth, PixelFormat::kBgrx32);
  const auto radius = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    BoxBlur(in, out, radius, kernels);
    benchmark::DoNotOptimize(dst.data());
  }
  state.counters["Mpixels"] = benchmark::Counter(double(kWidth) * kHeight / 1e6,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FastBlur(benchmark::State& state) { Blur(state, VectorBlurKernels()); }
void BM_FastBlurScalar(benchmark::State& state) { Blur(state, ScalarBlurKernels()); }
BENCHMARK(BM_FastBlur)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FastBlurScalar)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--ppm=", 6) == 0) g_ppm = argv[i] + 6;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
