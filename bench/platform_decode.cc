// Decoding a 6000 x 4000 JPEG through the picture services: the whole path a script's
// picture takes (LoadPictureFromBytes, then the first touch of the pixels decodes them),
// and the reader alone; then the reduced decodes (1/2, 1/4, and the 1/8 that thumbnails are
// drawn from).
// The decode row of bench/compare.py sets the first side by side with djpeg.
//
// The JPEG is generated (a smooth scene with fine texture, quality 90, 4:2:0) and kept in
// the file that PICTORA_BENCH_JPEG names (default /tmp/pictora_bench_6000x4000.jpg), so a
// peer tool can decode the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/picture.h"
#include "platform/picture/jpeg_reader.h"
#include "platform/picture/jpeg_shim.h"
#include "platform/picture/readers.h"
#include "support/picture_files.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// Smooth colour waves with grain, the grain from one generator run through the pixels in
// row order (the order the writer asks for them).
std::vector<uint8_t> Generate() {
  uint32_t noise = 1;
  pictora::testing::JpegOptions options;
  options.quality = 90;
  return pictora::testing::WriteJpeg(options, kWidth, kHeight, [&](int x, int row) {
    const double y = row;
    noise = noise * 1664525u + 1013904223u;
    const int grain = static_cast<int>(noise >> 28) - 8;
    const double v =
        128 + 60 * std::sin(x / 190.0) * std::cos(y / 230.0) + 30 * std::sin((x + y) / 37.0);
    const auto r = static_cast<uint8_t>(std::clamp(v + grain, 0.0, 255.0));
    const auto g =
        static_cast<uint8_t>(std::clamp(255 - v + grain + 20 * std::sin(x / 11.0), 0.0, 255.0));
    const auto b = static_cast<uint8_t>(std::clamp(y * 255 / kHeight + grain, 0.0, 255.0));
    return pictora::testing::Bgr{b, g, r};
  });
}

const std::vector<uint8_t>& Jpeg() {
  static const std::vector<uint8_t> bytes = [] {
    const char* env = std::getenv("PICTORA_BENCH_JPEG");
    const std::string path = env != nullptr ? env : "/tmp/pictora_bench_6000x4000.jpg";
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> kept((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    const auto info = pictora::picture::ReadJpegInfo(kept);
    if (!info || info->width != kWidth || info->height != kHeight) {
      kept = Generate();
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(kept.data()),
                 static_cast<std::streamsize>(kept.size()));
    }
    return kept;
  }();
  return bytes;
}

void LoadPictureAndTouchPixels(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Jpeg();
  for (auto _ : state) {
    pictora::picture::PicturePtr picture = pictora::picture::LoadPictureFromBytes(bytes);
    if (picture == nullptr) {
      state.SkipWithError("no picture");
      break;
    }
    const pictora::gdi::PixelAccess pixels = pictora::gdi::PixelAccess::Read(picture->Handle());
    uint32_t sum = 0;
    for (int32_t row = 0; row < kHeight; ++row) sum += pixels.view().Row(row)[0];  // one per row
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(LoadPictureAndTouchPixels)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReaderAlone(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Jpeg();
  for (auto _ : state) {
    auto image = pictora::picture::DecodeJpeg(bytes);
    benchmark::DoNotOptimize(image);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(ReaderAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 1/8 decode that thumbnails are drawn from: the reader, whose fast decode reads only
// what that scale needs, against libjpeg's own 1/8 decode of the same bytes (what the
// reader ran before).
void EighthReader(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Jpeg();
  const auto info = pictora::picture::ReadJpegInfo(bytes);
  int32_t w, h;
  pictora::picture::ReducedJpegSize(*info, 8, &w, &h);
  std::optional<pictora::picture::Image> image =
      pictora::picture::NewImage(w, h, pictora::picture::DecodeLimits{});
  for (auto _ : state) {
    if (!pictora::picture::DecodeJpegInto(bytes, *info, 8, image->View())) {
      state.SkipWithError("not decoded");
      break;
    }
    benchmark::DoNotOptimize(image->pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(EighthReader)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reader at 1/2 and 1/4, which libjpeg decodes (shrink-on-load for larger targets).
void ReducedReader(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Jpeg();
  const auto info = pictora::picture::ReadJpegInfo(bytes);
  const auto denominator = static_cast<uint32_t>(state.range(0));
  int32_t w, h;
  pictora::picture::ReducedJpegSize(*info, denominator, &w, &h);
  std::optional<pictora::picture::Image> image =
      pictora::picture::NewImage(w, h, pictora::picture::DecodeLimits{});
  for (auto _ : state) {
    if (!pictora::picture::DecodeJpegInto(bytes, *info, denominator, image->View())) {
      state.SkipWithError("not decoded");
      break;
    }
    benchmark::DoNotOptimize(image->pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(ReducedReader)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void EighthLibjpeg(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Jpeg();
  auto shim = std::make_unique<pictora::picture::JpegShim>();
  std::vector<uint8_t> pixels, scratch;
  for (auto _ : state) {
    bool ok = pictora::picture::JpegShimOpen(shim.get(), bytes.data(), bytes.size(), 8, 100);
    if (ok) {
      pixels.resize(size_t{shim->width} * shim->height * 3);
      scratch.resize(size_t{shim->width} * 4);
      ok = pictora::picture::JpegShimRead(shim.get(), pixels.data(), ptrdiff_t{shim->width} * 3,
                                          scratch.data());
    }
    pictora::picture::JpegShimClose(shim.get());
    if (!ok) {
      state.SkipWithError("not decoded");
      break;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(EighthLibjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
