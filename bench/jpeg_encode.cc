// Sampling and saving a 4000 x 3000 picture at quality 75, single-threaded, with the
// default factors (2,2,1,1,1,1) and full-size chroma (4,4,4,4,4,4); the save alone; and
// the making of one coded plane from quantised blocks. The jpeg_* rows
// of bench/compare.py run cjpeg beside it on the same pixels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench_picture.h"
#include "jpeg/block_kernels.h"
#include "jpeg/cjpeg.h"
#include "jpeg/coded_plane.h"
#include "jpeg/encoder_state.h"
#include "jpeg/tables.h"
#include "platform/gdi.h"

namespace pictora::jpeg {
namespace {

using bench::Canvas;
using bench::kHeight;
using bench::kWidth;
using bench::Picture;

void Encode(benchmark::State& state, int32_t factor) {
  Canvas canvas;
  size_t size = 0;
  double tokens_per_block = 0, capacity_per_block = 0;
  for (auto _ : state) {
    cJpeg encoder;
    encoder.SetQuality(75);
    encoder.SetSamplingFrequencies(factor, factor, 1, 1, 1, 1);
    if (factor == 4) encoder.SetSamplingFrequencies(4, 4, 4, 4, 4, 4);
    if (encoder.SampleHDC(canvas.dc(), kWidth, kHeight) != 0) state.SkipWithError("no surface");
    ByteArray stream = encoder.SaveBinary();
    size = stream.size() - 2;
    benchmark::DoNotOptimize(stream.data());
    size_t tokens = 0, capacity = 0, blocks = 0;
    for (const Component& c : cJpegInternals::Of(encoder).set.components) {
      tokens += c.plane.token_count();
      capacity += c.plane.token_capacity();
      blocks += c.plane.block_count();
    }
    tokens_per_block = double(tokens) / double(blocks);
    capacity_per_block = double(capacity) / double(blocks);
  }
  state.counters["bytes"] = double(size);
  // The coded planes' size: 2 bytes of DC and 2 bytes per token for every block, as used
  // and as allocated.
  state.counters["plane_bytes_per_block"] = 2 + 2 * tokens_per_block;
  state.counters["allocated_per_block"] = 2 + 2 * capacity_per_block;
}

// The save alone, after one sampling: the Huffman tables from the symbol counts and the
// scans from the coded planes.
void Save(benchmark::State& state, int32_t factor) {
  Canvas canvas;
  cJpeg encoder;
  encoder.SetQuality(75);
  encoder.SetSamplingFrequencies(factor, factor, 1, 1, 1, 1);
  if (factor == 4) encoder.SetSamplingFrequencies(4, 4, 4, 4, 4, 4);
  if (encoder.SampleHDC(canvas.dc(), kWidth, kHeight) != 0) state.SkipWithError("no surface");
  for (auto _ : state) {
    ByteArray stream = encoder.SaveBinary();
    benchmark::DoNotOptimize(stream.data());
  }
}

// Turning quantised blocks of the full-size luminance plane into a coded plane of the
// whole picture's size. Sampling hands over each block row while it is in cache, so the
// rows come from a few block rows made beforehand (spread over the picture), in turn.
void BM_CodedPlane(benchmark::State& state) {
  const std::vector<uint8_t>& rgb = Picture();
  const BlockKernels kernels = SelectedKernels();
  QuantTable quant;
  quant.entries = ScaledQuantEntries(kBaseLuminanceQuant, 75);
  PrepareDivisors(quant);
  constexpr size_t kRows = 4;
  const size_t across = kWidth / 8, down = kHeight / 8;
  std::vector<int16_t> blocks(across * kRows * 64);
  std::vector<uint8_t> bgr(3 * size_t(kWidth));
  std::vector<float> band(8 * size_t(kWidth));
  for (size_t r = 0; r < kRows; ++r) {
    const size_t source_row = (2 * r + 1) * down / (2 * kRows);
    for (size_t y = 0; y < 8; ++y) {
      const uint8_t* row = &rgb[3 * (8 * source_row + y) * kWidth];
      for (size_t x = 0; x < size_t(kWidth); ++x) {
        for (int c = 0; c < 3; ++c) bgr[3 * x + 2 - c] = row[3 * x + c];
      }
      ConvertRow(kernels, bgr.data(), kWidth, kColourWeights[0], band.data() + y * kWidth);
    }
    kernels.encode_band(band.data(), kWidth, across, quant.divisors.data(),
                        &blocks[r * across * 64]);
  }
  CodedPlane plane;
  for (auto _ : state) {
    plane.Start(int32_t(across), int32_t(down));
    for (size_t r = 0; r < down; ++r)
      plane.AppendRow(&blocks[(r % kRows) * across * 64], kernels.ac_masks);
    benchmark::DoNotOptimize(plane.ac_counts().data());
  }
  state.counters["tokens_per_block"] = double(plane.token_count()) / double(plane.block_count());
}

void BM_Encode_2x2(benchmark::State& state) { Encode(state, 2); }
void BM_Encode_4x4(benchmark::State& state) { Encode(state, 4); }
BENCHMARK(BM_Encode_2x2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Encode_4x4)->Unit(benchmark::kMillisecond)->MinTime(2.0);
void BM_Save_2x2(benchmark::State& state) { Save(state, 2); }
void BM_Save_4x4(benchmark::State& state) { Save(state, 4); }
BENCHMARK(BM_Save_2x2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save_4x4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodedPlane)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pictora::jpeg

// Our stream of the picture with the default factors, for the script to compare with.
int WriteOurStream(const char* path) {
  pictora::bench::Canvas canvas;
  pictora::jpeg::cJpeg encoder;
  encoder.SetQuality(75);
  if (encoder.SampleHDC(canvas.dc(), pictora::bench::kWidth, pictora::bench::kHeight) != 0)
    return 1;
  const pictora::ByteArray stream = encoder.SaveBinary();
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return 1;
  std::fwrite(stream.data(), 1, stream.size() - 2, f);  // without the two trailing zeros
  return std::fclose(f) == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--jpeg=", 7) == 0) return WriteOurStream(argv[i] + 7);
    if (std::strncmp(argv[i], "--ppm=", 6) == 0) {
      FILE* f = std::fopen(argv[i] + 6, "wb");
      if (f == nullptr) return 1;
      std::fprintf(f, "P6\n%d %d\n255\n", pictora::bench::kWidth, pictora::bench::kHeight);
      const auto& rgb = pictora::bench::Picture();
      std::fwrite(rgb.data(), 1, rgb.size(), f);
      std::fclose(f);
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
