#include "jpeg/block_kernels.h"

#include <cmath>
#include <cstring>

#include "base/simd_policy.h"
#include "jpeg/tables.h"

namespace pictora::jpeg {
namespace {

// The transform's rotation constants as doubles (15-digit decimals).
constexpr double kC1 = 0.707106781186548;
constexpr double kC2 = 0.382683432365091;
constexpr double kC3 = 0.541196100146196;
constexpr double kC4 = 1.30656296487638;

void ConvertRowScalar(const uint8_t* bgr, size_t count, const ColourWeights& w, float* out) {
  for (size_t x = 0; x < count; ++x, bgr += 3) {
    // Each product of a single-precision weight and an 8-bit value, and their sum, is exact
    // in double precision; the one rounding happens in the store to single precision.
    const double sum = static_cast<double>(w.r) * bgr[2] + static_cast<double>(w.g) * bgr[1] +
                       static_cast<double>(w.b) * bgr[0] + static_cast<double>(w.offset);
    out[x] = static_cast<float>(sum);
  }
}

void ConvertRowsScalar(const uint8_t* bgr, size_t count, const ColourWeights* w, float* const* out,
                       size_t components) {
  for (size_t c = 0; c < components; ++c) ConvertRowScalar(bgr, count, w[c], out[c]);
}

void EncodeBandScalar(float* band, size_t stride, size_t blocks, const float* divisors,
                      int16_t* out) {
  float block[64];
  for (size_t b = 0; b < blocks; ++b) {
    for (size_t y = 0; y < 8; ++y) std::memcpy(block + 8 * y, band + y * stride + 8 * b, 32);
    TransformBlock(block);
    QuantizeBlock(block, divisors, out + 64 * b);
  }
}

}  // namespace

const ColourWeights kColourWeights[3] = {
    {0.299f, 0.587f, 0.114f, -128.0f},
    {-0.16874f, -0.33126f, 0.5f, 0.0f},
    {0.5f, -0.41869f, -0.08131f, 0.0f},
};

namespace {

struct WeightParts {
  double high, low;  // in units of 2^-15 and 2^-27
  bool exact;
};
WeightParts SplitWeight(float weight) {
  const double units = std::ldexp(static_cast<double>(weight), 27);
  const double high = std::trunc(units / 4096.0);
  const double low = units - high * 4096.0;
  return {high, low, units == std::trunc(units)};
}

}  // namespace

SplitWeights SplitColourWeights(const ColourWeights& w) {
  const WeightParts r = SplitWeight(w.r), g = SplitWeight(w.g), b = SplitWeight(w.b);
  const double offset_units = std::ldexp(static_cast<double>(w.offset), 15);
  // The largest magnitude any partial sum reaches, in units, with inputs up to 255.
  const double high_bound =
      255.0 * (std::fabs(r.high) + std::fabs(g.high) + std::fabs(b.high)) + std::fabs(offset_units);
  const double low_bound = 255.0 * (std::fabs(r.low) + std::fabs(g.low) + std::fabs(b.low));
  auto high = [](double units) { return static_cast<float>(std::ldexp(units, -15)); };
  auto low = [](double units) { return static_cast<float>(std::ldexp(units, -27)); };
  SplitWeights s{high(r.high), high(g.high), high(b.high), w.offset,
                 low(r.low),   low(g.low),   low(b.low),   false};
  s.exact = r.exact && g.exact && b.exact && offset_units == std::trunc(offset_units) &&
            high_bound < 0x1p24 && low_bound < 0x1p24;
  return s;
}

void TransformLine(float* d, size_t stride) {
  // Every statement stores a single-precision value. Single operations on two floats are
  // done in single precision, which gives the same bits as the double operation rounded
  // to single; statements with several operations or a double constant are evaluated in
  // double precision and rounded once.
  const float t0 = d[0] + d[7 * stride], t7 = d[0] - d[7 * stride];
  const float t1 = d[stride] + d[6 * stride], t6 = d[stride] - d[6 * stride];
  const float t2 = d[2 * stride] + d[5 * stride], t5 = d[2 * stride] - d[5 * stride];
  const float t3 = d[3 * stride] + d[4 * stride], t4 = d[3 * stride] - d[4 * stride];

  const float a = t5 + t4;
  const float e13 = t0 - t3;
  const float e10 = t0 + t3;
  const float e11 = t1 + t2;
  const float z1 = static_cast<float>(
      ((static_cast<double>(t1) - static_cast<double>(t2)) + static_cast<double>(e13)) * kC1);
  const float b = t6 + t7;
  const float z3 = static_cast<float>((static_cast<double>(t5) + static_cast<double>(t6)) * kC1);
  const float w5 = static_cast<float>((static_cast<double>(b) - static_cast<double>(a)) * kC2);
  const float z2 = static_cast<float>(static_cast<double>(a) * kC3 - static_cast<double>(w5));
  const float z4 = static_cast<float>(static_cast<double>(b) * kC4 - static_cast<double>(w5));
  const float z11 = t7 + z3;
  const float z13 = t7 - z3;

  d[0] = e10 + e11;
  d[4 * stride] = e10 - e11;
  d[1 * stride] = z11 + z4;
  d[7 * stride] = z11 - z4;
  d[2 * stride] = e13 + z1;
  d[6 * stride] = e13 - z1;
  d[5 * stride] = z13 + z2;
  d[3 * stride] = z13 - z2;
}

void TransformBlock(float block[64]) {
  for (size_t column = 0; column < 8; ++column) TransformLine(block + column, 8);
  for (size_t row = 0; row < 8; ++row) TransformLine(block + 8 * row, 1);
}

void QuantizeBlock(const float block[64], const float divisors[64], int16_t out[64]) {
  for (size_t n = 0; n < 64; ++n) {
    const int32_t z = kZigZagPosition[n];
    // Two single-precision factors: the product is exact in double precision. With 8-bit
    // samples and entries of at least 1 it lies far inside the 16-bit range.
    const double product = static_cast<double>(block[n]) * static_cast<double>(divisors[z]);
    out[z] = static_cast<int16_t>(std::nearbyint(product));
  }
}

namespace {

void AcMasksScalar(const int16_t* plane, size_t blocks, uint64_t* masks) {
  for (size_t b = 0; b < blocks; ++b) {
    uint64_t mask = 0;
    for (int32_t z = 1; z < 64; ++z) mask |= static_cast<uint64_t>(plane[64 * b + z] != 0) << z;
    masks[b] = mask;
  }
}

}  // namespace

BlockKernels ScalarKernels() { return {ConvertRowsScalar, EncodeBandScalar, AcMasksScalar}; }

const BlockKernels& SelectedKernels() { return SelectKernels(ScalarKernels, VectorKernels); }

}  // namespace pictora::jpeg
