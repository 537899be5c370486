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

void EncodeBand(benchmark::State& state, const BlockKernels& kernels) {
  QuantTable table;
  table.entries = ScaledQuantEntries(kBaseLuminanceQuant, 75);
  PrepareDivisors(table);
  std::mt19937 random(1);
  std::vector<float> source(8 * kWidth), band(8 * kWidth);
  for (float& v : source) v = float(random() % 25600) / 100.0f - 128.0f;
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
    kernels.convert_row(bgr.data(), kWidth, kColourWeights[0], out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kWidth));
}

void BM_EncodeBand_Vector(benchmark::State& s) { EncodeBand(s, VectorKernels()); }
void BM_EncodeBand_Scalar(benchmark::State& s) { EncodeBand(s, ScalarKernels()); }
void BM_ConvertRow_Vector(benchmark::State& s) { ConvertRow(s, VectorKernels()); }
void BM_ConvertRow_Scalar(benchmark::State& s) { ConvertRow(s, ScalarKernels()); }
BENCHMARK(BM_EncodeBand_Vector);
BENCHMARK(BM_EncodeBand_Scalar);
BENCHMARK(BM_EncodeBand_CopyOnly);
BENCHMARK(BM_ConvertRow_Vector);
BENCHMARK(BM_ConvertRow_Scalar);

}  // namespace
}  // namespace pictora::jpeg

BENCHMARK_MAIN();
