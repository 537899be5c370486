// The blends: the kernels alone on runs of pixel words (vectorised and scalar, with and
// without a mask), and BlendHDC / BlendHDCMasked on contexts as AddImgMark calls them, a
// 400x200 watermark on a 4000x3000 picture. Rates are pixels a second.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/gdi.h"
#include "watermark/blend_kernels.h"
#include "watermark/watermark.h"

namespace pictora::watermark {
namespace {

std::vector<uint32_t> RandomWords(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint32_t> words(n);
  for (uint32_t& w : words) w = random() & 0x00FFFFFFu;
  return words;
}

// 1920 x 1080 words per buffer: larger than the caches, as a big watermark is.
constexpr size_t kPixels = 1920 * 1080;

void Kernel(benchmark::State& state, BlendKernels kernels, bool masked) {
  const std::vector<uint32_t> source = RandomWords(kPixels, 1), mask = RandomWords(kPixels, 3);
  std::vector<uint32_t> dest = RandomWords(kPixels, 2);
  for (auto _ : state) {
    if (masked) {
      kernels.blend_masked(dest.data(), source.data(), mask.data(), kPixels, 178, 0x00FF00FF);
    } else {
      kernels.blend(dest.data(), source.data(), kPixels, 178, 0x00FF00FF);
    }
    benchmark::DoNotOptimize(dest.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPixels));
}

void BM_BlendVector(benchmark::State& state) { Kernel(state, VectorBlendKernels(), false); }
void BM_BlendScalar(benchmark::State& state) { Kernel(state, ScalarBlendKernels(), false); }
void BM_BlendMaskedVector(benchmark::State& state) { Kernel(state, VectorBlendKernels(), true); }
void BM_BlendMaskedScalar(benchmark::State& state) { Kernel(state, ScalarBlendKernels(), true); }
BENCHMARK(BM_BlendVector);
BENCHMARK(BM_BlendScalar);
BENCHMARK(BM_BlendMaskedVector);
BENCHMARK(BM_BlendMaskedScalar);

// A 24-bit DIB section filled with noise, selected into its own context.
struct Picture24 {
  gdi::HDC dc;
  gdi::HBITMAP bitmap;
  Picture24(int32_t w, int32_t h, uint32_t seed) {
    gdi::BITMAPINFO info{};
    info.bmiHeader = {40, w, h, 1, 24, gdi::BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap = gdi::CreateDIBSection(0, &info, gdi::DIB_RGB_COLORS, &bits, 0, 0);
    std::mt19937 random(seed);
    auto* bytes = static_cast<uint8_t*>(bits);
    const size_t size = static_cast<size_t>((w * 3 + 3) / 4 * 4) * static_cast<size_t>(h);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(random());
    dc = gdi::CreateCompatibleDC(0);
    gdi::SelectObject(dc, bitmap);
  }
  ~Picture24() {
    gdi::DeleteDC(dc);
    gdi::DeleteObject(bitmap);
  }
};

void Contexts(benchmark::State& state, bool masked) {
  Picture24 canvas(4000, 3000, 1), mark(400, 200, 2), mask(400, 200, 3);
  for (auto _ : state) {
    if (masked) {
      BlendHDCMasked(canvas.dc, 1800, 1400, 400, 200, mark.dc, 0, 0, 178, 0x00FF00FF, mask.dc);
    } else {
      BlendHDC(canvas.dc, 1800, 1400, 400, 200, mark.dc, 0, 0, 178, 0x00FF00FF);
    }
  }
  state.SetItemsProcessed(state.iterations() * 400 * 200);
}

void BM_BlendHDC(benchmark::State& state) { Contexts(state, false); }
void BM_BlendHDCMasked(benchmark::State& state) { Contexts(state, true); }
BENCHMARK(BM_BlendHDC);
BENCHMARK(BM_BlendHDCMasked);

}  // namespace
}  // namespace pictora::watermark

BENCHMARK_MAIN();
