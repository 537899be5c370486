// Drawing-layer kernels on a 6000 x 4000 24-bit picture, single-threaded: the HALFTONE
// stretch to a thumbnail and to half size, and plain copies into 24 and 32 bits.
// "Mpixels" counts source megapixels per second.
//
// --ppm=PATH takes the source pixels from a binary PPM of that size instead of random
// ones (the stretch_* rows of bench/compare.py give vips and this benchmark the same input).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "ppm.h"

namespace {

using namespace pictora::gdi;

struct Surface {
  HDC dc = 0;
  HBITMAP bitmap = 0;
  HGDIOBJ old = 0;
  uint8_t* bits = nullptr;
  Surface(int32_t w, int32_t h, uint16_t bpp) {
    BITMAPINFO info{};
    info.bmiHeader = {40, w, h, 1, bpp, BI_RGB, 0, 0, 0, 0, 0};
    void* p = nullptr;
    bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &p, 0, 0);
    bits = static_cast<uint8_t*>(p);
    dc = CreateCompatibleDC(0);
    old = SelectObject(dc, bitmap);
    SetStretchBltMode(dc, HALFTONE);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

constexpr int32_t kWidth = 6000, kHeight = 4000;
std::string ppm_path;

// Rows of a binary PPM (top-down R, G, B) into the bottom-up B, G, R rows of `bits`.
bool ReadPpm(const std::string& path, uint8_t* bits) {
  std::vector<uint8_t> rgb;
  if (!pictora::bench::ReadPpm(path, kWidth, kHeight, rgb)) return false;
  for (int32_t y = 0; y < kHeight; ++y) {
    const uint8_t* row = rgb.data() + size_t{3} * kWidth * y;
    uint8_t* out = bits + size_t{18000} * (kHeight - 1 - y);
    for (int32_t x = 0; x < kWidth; ++x) {
      out[3 * x] = row[3 * x + 2], out[3 * x + 1] = row[3 * x + 1], out[3 * x + 2] = row[3 * x];
    }
  }
  return true;
}

Surface& Source() {
  static Surface* source = [] {
    auto* s = new Surface(kWidth, kHeight, 24);
    if (!ppm_path.empty()) {
      if (!ReadPpm(ppm_path, s->bits)) {
        std::fprintf(stderr, "cannot read %s as a %dx%d PPM\n", ppm_path.c_str(), kWidth, kHeight);
        std::exit(1);
      }
      return s;
    }
    std::mt19937 rng(1);
    const size_t bytes = size_t{18000} * kHeight;
    for (size_t i = 0; i < bytes; i += 4) {
      uint32_t v = static_cast<uint32_t>(rng());
      std::memcpy(s->bits + i, &v, 4);
    }
    return s;
  }();
  return *source;
}

void Report(benchmark::State& state) {
  state.counters["Mpixels"] = benchmark::Counter(
      double(kWidth) * kHeight / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_StretchHalftone(benchmark::State& state) {
  const auto w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
  Surface& src = Source();
  Surface dst(w, h, 24);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        StretchBlt(dst.dc, 0, 0, w, h, src.dc, 0, 0, kWidth, kHeight, SRCCOPY));
    benchmark::ClobberMemory();
  }
  Report(state);
}
BENCHMARK(BM_StretchHalftone)->Args({200, 133})->Args({3000, 2000})->Unit(benchmark::kMillisecond);

void BM_BitBlt(benchmark::State& state) {
  Surface& src = Source();
  Surface dst(kWidth, kHeight, static_cast<uint16_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(BitBlt(dst.dc, 0, 0, kWidth, kHeight, src.dc, 0, 0, SRCCOPY));
    benchmark::ClobberMemory();
  }
  Report(state);
}
BENCHMARK(BM_BitBlt)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--ppm=", 6) == 0) {
      ppm_path = argv[i] + 6;
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
