// The per-block kernels alone, vectorised and scalar, on a 4000-sample-wide plane (the
// luminance plane of the 4000 x 3000 benchmark picture is 375 such bands).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "jpeg/block_kernels.h"
#include "jpeg/tables.h"

namespace pictora::jpeg {
namespace {

constexpr size_t kWidth = 4000;
constexpr size_t kBlocks = kWidth / 8;

// flat_odd: every block flat at an odd level, at quality 50 (DC divisor 2^-7), so that
// every DC product is exactly a half-integer and takes the quantiser's slower path.
void EncodeBand(benchmark::State& state, const BlockKernels& kernels, bool flat_odd = false) {
  QuantTable table;
  table.entries = ScaledQuantEntries(kBaseLuminanceQuant, flat_odd ? 50 : 75);
  PrepareDivisors(table);
  std::mt19937 random(1);
  std::vector<float> source(8 * kWidth), band(8 * kWidth);
  for (size_t i = 0; i < source.size(); ++i) {
    const size_t block = i % kWidth / 8;
    source[i] =
        flat_odd ? float(2 * (block % 64) + 1) - 64.0f : float(random() % 25600) / 100.0f - 128.0f;
  }
  std::vector<int16_t> out(64 * kBlocks);
  for (auto _ : state) {
    band = source;
    kernels.encode_band(band.data(), kWidth, kBlocks, table.divisors.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kBlocks));
}

// The copy of the band each EncodeBand iteration makes (the kernels clobber it), on its
// own: the part of the EncodeBand figures that is not the kernel.
void BM_EncodeBand_CopyOnly(benchmark::State& state) {
  std::vector<float> source(8 * kWidth, 1.0f), band(8 * kWidth);
  for (auto _ : state) {
    band = source;
    benchmark::DoNotOptimize(band.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kBlocks));
}

void ConvertRow(benchmark::State& state, const BlockKernels& kernels) {
  std::mt19937 random(2);
  std::vector<uint8_t> bgr(3 * kWidth);
  for (uint8_t& b : bgr) b = uint8_t(random());
  std::vector<float> out(kWidth);
  for (auto _ : state) {
    ConvertRow(kernels, bgr.data(), kWidth, kColourWeights[0], out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kWidth));
}

void BM_EncodeBand_Vector(benchmark::State& s) { EncodeBand(s, VectorKernels()); }
void BM_EncodeBand_Scalar(benchmark::State& s) { EncodeBand(s, ScalarKernels()); }
void BM_EncodeBand_Vector_FlatOddLevels(benchmark::State& s) {
  EncodeBand(s, VectorKernels(), true);
}
void BM_ConvertRow_Vector(benchmark::State& s) { ConvertRow(s, VectorKernels()); }
void BM_ConvertRow_Scalar(benchmark::State& s) { ConvertRow(s, ScalarKernels()); }
BENCHMARK(BM_EncodeBand_Vector);
BENCHMARK(BM_EncodeBand_Scalar);
BENCHMARK(BM_EncodeBand_Vector_FlatOddLevels);
BENCHMARK(BM_EncodeBand_CopyOnly);
BENCHMARK(BM_ConvertRow_Vector);
BENCHMARK(BM_ConvertRow_Scalar);

}  // namespace
}  // namespace pictora::jpeg

BENCHMARK_MAIN();
