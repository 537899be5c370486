// Full-size outputs of Resize in one process: OutputSpic(path, 4000, 3000, 0) and
// OutputBinary(4000, 3000, 0) of a loaded 4000 x 3000 24-bit BMP of the encoder
// benchmark's picture, beside the encoder alone on the same pixels (what bench_jpeg_encode
// times); a thumbnail, a crop, two rotations and a text mark of the same BMP; and the
// rotation kernel alone, per pixel of its square.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench_picture.h"
#include "facade/resize.h"
#include "facade/rotate_draw.h"
#include "jpeg/cjpeg.h"
#include "support/picture_files.h"

namespace pictora {
namespace {

using bench::kHeight;
using bench::kWidth;

const std::string& BmpPath() {
  static const std::string path = [] {
    const std::vector<uint8_t>& rgb = bench::Picture();
    std::string p = "/tmp/pictora-bench-full-size.bmp";
    testing::WriteFile(p, testing::WriteBmp24(kWidth, kHeight, [&](int x, int y) {
                         const uint8_t* c = &rgb[3 * (size_t(y) * kWidth + x)];
                         return testing::Bgr{c[2], c[1], c[0]};
                       }));
    return p;
  }();
  return path;
}

void BM_OutputSpic(benchmark::State& state) {
  facade::Resize resize;
  resize.LoadSoucePic(BmpPath());
  for (auto _ : state) {
    if (resize.OutputSpic("/tmp/pictora-bench-full-size.jpg", kWidth, kHeight, 0) != 1) {
      state.SkipWithError(resize.ErrorInfo().c_str());
      break;
    }
  }
}

void BM_OutputBinary(benchmark::State& state) {
  facade::Resize resize;
  resize.LoadSoucePic(BmpPath());
  for (auto _ : state) {
    const facade::BinaryResult result = resize.OutputBinary(kWidth, kHeight, 0);
    if (result.kind != facade::BinaryResult::Kind::kBytes) {
      state.SkipWithError(resize.ErrorInfo().c_str());
      break;
    }
    benchmark::DoNotOptimize(result.bytes.data());
  }
}

// The other jobs on the same loaded BMP, each writing a JPEG file: they read the BMP's rows
// where they lie in its bytes (the text mark copies them first, since it writes on them).
using Job = int32_t (*)(facade::Resize& resize, const std::string& target);
void BM_BmpJob(benchmark::State& state, Job job) {
  facade::Resize resize;
  resize.LoadSoucePic(BmpPath());
  for (auto _ : state) {
    if (job(resize, "/tmp/pictora-bench-full-size-job.jpg") != 1) {
      state.SkipWithError(resize.ErrorInfo().c_str());
      break;
    }
  }
}
int32_t Thumbnail(facade::Resize& r, const std::string& t) { return r.OutputSpic(t, 200, 0, 1); }
int32_t Crop(facade::Resize& r, const std::string& t) {
  return r.CropImage(t, 1000, 750, 2000, 1500);
}
int32_t Rotate90(facade::Resize& r, const std::string& t) {
  return r.RotateImg(t, 90, 0xFFFFFF, 1);
}
int32_t Rotate30(facade::Resize& r, const std::string& t) {
  return r.RotateImg(t, 30, 0xFFFFFF, 1);
}
int32_t TextMark(facade::Resize& r, const std::string& t) {
  return r.AddTxtMark(t, "Pictora", 0xFFFFFF, 100, 100);
}

// The encoder alone on the same pixels, already on a canvas: the floor of both outputs.
void BM_EncoderAlone(benchmark::State& state, int32_t factor) {
  const bench::Canvas canvas;
  for (auto _ : state) {
    jpeg::cJpeg encoder;
    encoder.SetQuality(75);
    encoder.SetSamplingFrequencies(factor, factor, 1, 1, 1, 1);
    if (factor == 4) encoder.SetSamplingFrequencies(4, 4, 4, 4, 4, 4);
    encoder.SampleHDC(canvas.dc(), kWidth, kHeight);
    ByteArray stream = encoder.SaveBinary();
    benchmark::DoNotOptimize(stream.data());
  }
}

// RotateRows on a 2000 x 1500 source into its square, per pixel of the square.
void BM_RotateRows(benchmark::State& state) {
  const int32_t width = 2000, height = 1500;
  const int32_t side = facade::WorkingSquareSide(width, height);
  const uint32_t source_stride = (3 * uint32_t(width) + 3) & ~3u;
  const uint32_t square_stride = (3 * uint32_t(side) + 3) & ~3u;
  std::vector<uint8_t> source(size_t(source_stride) * height);
  std::vector<uint8_t> square(size_t(square_stride) * side);
  std::mt19937 random(5);
  for (uint8_t& b : source) b = uint8_t(random());
  const facade::KeyColour key{255, 255, 255, true};
  for (auto _ : state) {
    facade::RotateRows(pixels::PixelView::Of(source.data(), width, height, source_stride,
                                             pixels::PixelFormat::kBgr24),
                       pixels::PixelView::Of(square.data(), side, side, square_stride,
                                             pixels::PixelFormat::kBgr24),
                       double(state.range(0)), key);
    benchmark::DoNotOptimize(square.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}

BENCHMARK(BM_OutputSpic)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OutputBinary)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_EncoderAlone, 2x2, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_EncoderAlone, 4x4, 4)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_BmpJob, thumbnail_200, Thumbnail)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_BmpJob, crop_2000x1500, Crop)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_BmpJob, rotate_90, Rotate90)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_BmpJob, rotate_30, Rotate30)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_BmpJob, text_mark, TextMark)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RotateRows)->Arg(30)->Arg(90)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pictora

BENCHMARK_MAIN();
