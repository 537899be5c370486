// The per-sample work of sampling: colour conversion of 24-bit B,G,R pixels into
// level-shifted samples, the forward transform of 8 x 8 blocks and their quantisation.
// The scalar functions are the definition; the vectorised twins (block_kernels_simd.cc)
// must give the same bits, and tests compare them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pictora::jpeg {

// Weights of one output component: sample = R*r + G*g + B*b + offset, the products and the
// sum exact in double precision, rounded once to single precision.
struct ColourWeights {
  float r, g, b, offset;
};
// Y, Cb, Cr by component index.
extern const ColourWeights kColourWeights[3];

// The weights split for single-precision arithmetic: each weight is high + low, the high
// parts (and the offset) multiples of 2^-15, the low parts multiples of 2^-27. With 8-bit
// inputs every product and partial sum of either part is a multiple of its unit below 2^24
// units, so exact in single precision, and high + low rounds the exact sum once, as the
// double-precision definition does. `exact` is false for weights where this does not hold.
struct SplitWeights {
  float high_r, high_g, high_b, offset;
  float low_r, low_g, low_b;
  bool exact;
};
SplitWeights SplitColourWeights(const ColourWeights& w);

// One pass of the factorised 8-point DCT on d[0], d[stride], ..., d[7*stride], in place.
void TransformLine(float* d, size_t stride);
// Columns first, then rows, on a block in natural (row-major) order.
void TransformBlock(float block[64]);
// out[zigzag(n)] = round_half_even(block[n] * divisors[zigzag(n)]), the product exact.
void QuantizeBlock(const float block[64], const float divisors[64], int16_t out[64]);

// The two stages as sampling runs them, on rows of a plane:
// ConvertRows: count B,G,R pixels into count samples of each of up to three components,
// component c with weights[c] into out[c], the pixels read once.
// EncodeBand: a band of 8 sample rows (row y at band + y * stride, 8 * blocks samples each),
// turned into `blocks` quantised blocks of 64 coefficients at out. The band is clobbered.
using ConvertRowsFn = void (*)(const uint8_t* bgr, size_t count, const ColourWeights* weights,
                               float* const* out, size_t components);
using EncodeBandFn = void (*)(float* band, size_t stride, size_t blocks, const float* divisors,
                              int16_t* out);

// AcMasks: for each of `blocks` quantised blocks, a mask with bit z set when coefficient z
// (zig-zag order) is non-zero, bit 0 (the DC coefficient) always clear.
using AcMasksFn = void (*)(const int16_t* plane, size_t blocks, uint64_t* masks);

struct BlockKernels {
  ConvertRowsFn convert_rows;
  EncodeBandFn encode_band;
  AcMasksFn ac_masks;
};

// One component's samples from a row of pixels.
inline void ConvertRow(const BlockKernels& kernels, const uint8_t* bgr, size_t count,
                       const ColourWeights& w, float* out) {
  kernels.convert_rows(bgr, count, &w, &out, 1);
}

BlockKernels ScalarKernels();
// The vectorised colour conversion (colour_kernels_simd.cc), part of VectorKernels().
void ConvertRowsVector(const uint8_t* bgr, size_t count, const ColourWeights* w, float* const* out,
                       size_t components);
// The best vectorised kernels for this processor.
BlockKernels VectorKernels();
// The kernels sampling uses, chosen once: the vectorised ones unless the scalar path is
// forced (base/simd_policy.h).
const BlockKernels& SelectedKernels();

// For tests: the vectorised quantiser on its own, out[i] = round_half_even(x[i] * d[i]) of
// the exact product, for |x[i] * d[i]| < 2^22; count is a multiple of 8.
void QuantizeProductsVector(const float* x, const float* d, size_t count, int32_t* out);

}  // namespace pictora::jpeg
