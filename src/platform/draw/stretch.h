// Resampling of one rectangle onto another, separable: each axis has a table of weights
// over source pixels with one total, and a target channel is
// round-half-up(sum of wx * wy * value / (Wx * Wy)), all in integers with no rounding
// before the end.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/draw/pixel_format.h"

namespace pictora::gdi::draw {

// The weights of one axis for the target pixels [begin, end). A target whose source
// pixels do not all lie inside the source bitmap has none (count 0).
struct AxisWeights {
  int32_t begin = 0;
  uint32_t total = 1;
  std::vector<int32_t> first;    // per target pixel: its first source pixel
  std::vector<uint32_t> offset;  // per target pixel: where its weights start; one more at the end
  std::vector<uint32_t> weights;

  int32_t end() const { return begin + static_cast<int32_t>(first.size()); }
  int32_t first_of(int32_t t) const { return first[t - begin]; }
  int32_t count(int32_t t) const {
    return static_cast<int32_t>(offset[t - begin + 1] - offset[t - begin]);
  }
  const uint32_t* weights_of(int32_t t) const { return weights.data() + offset[t - begin]; }
  // [*from, *to): the targets that have weights (they are contiguous).
  void Drawn(int32_t* from, int32_t* to) const;
};

// What to build weights for: n source pixels onto m target pixels (both >= 1), targets
// [begin, end) only, mirrored (target t takes what m-1-t would), and source pixel s
// counting as inside when 0 <= origin + s < limit.
struct AxisRequest {
  int32_t n = 1, m = 1;
  int32_t begin = 0, end = 1;
  bool mirrored = false;
  int64_t origin = 0, limit = 1;
  static AxisRequest Whole(int32_t n, int32_t m) { return {n, m, 0, m, false, 0, n}; }
};

// HALFTONE weights. Shrinking or keeping the size: the area rule (target t covers
// [t*n, (t+1)*n), source s covers [s*m, (s+1)*m), a weight is the length of their overlap,
// the total is n). Growing: linear interpolation between pixel centres (position
// ((2t+1)n - m) / 2m clamped to [0, n-1]; weights 2m - f and f; total 2m). Weights and
// total are then divided by their greatest common divisor, which changes no result and
// keeps the sums small.
AxisWeights HalftoneWeights(const AxisRequest& request);
// COLORONCOLOR: the one source pixel under the target pixel's centre, floor((2t+1)n / 2m).
AxisWeights NearestWeights(const AxisRequest& request);

struct StretchKernels;
const StretchKernels& SelectedStretchKernels();

// Resamples the targets [tx0, tx1) x [ty0, ty1) of the tables from `src` to `dst`.
// Target (tx, ty) reads source pixels (sx + first_x..., sy + first_y...) and is written at
// (dx + tx, dy + ty). Both views are 24-bit or both 32-bit (all four bytes averaged);
// every pixel touched must lie inside its view.
void Resample(const ConstPixelView& src, int32_t sx, int32_t sy, const AxisWeights& wx,
              const AxisWeights& wy, int32_t tx0, int32_t tx1, int32_t ty0, int32_t ty1,
              const PixelView& dst, int32_t dx, int32_t dy,
              const StretchKernels& kernels = SelectedStretchKernels());

// The same for an exact 2:1 reduction both ways, where target (tx, ty) averages the four
// source pixels from (sx + 2 tx, sy + 2 ty): what Resample does with the halving tables,
// without them.
void ResampleHalving(const ConstPixelView& src, int32_t sx, int32_t sy, int32_t tx0, int32_t tx1,
                     int32_t ty0, int32_t ty1, const PixelView& dst, int32_t dx, int32_t dy,
                     const StretchKernels& kernels = SelectedStretchKernels());

// acc[i] += weight * src[i] for i < n: the vertical pass, scalar and vectorised twins.
void AccumulateRowScalar(const uint8_t* src, uint32_t weight, uint32_t* acc, size_t n);
void AccumulateRowVector(const uint8_t* src, uint32_t weight, uint32_t* acc, size_t n);
// acc[i] += sum over k < count of weights[k] * rows[k][i]: several rows at once.
void AccumulateRowsScalar(const uint8_t* const* rows, const uint32_t* weights, size_t count,
                          uint32_t* acc, size_t n);
void AccumulateRowsVector(const uint8_t* const* rows, const uint32_t* weights, size_t count,
                          uint32_t* acc, size_t n);
// The horizontal pass with every target channel padded to `taps` weights:
// acc[o] = sum over k < taps of weights[k * n + o] * sums[index[o] + k * stride], for
// o < n (a multiple of VectorLanes()).
void GatherRowScalar(const uint32_t* sums, const int32_t* index, const uint32_t* weights,
                     size_t taps, size_t stride, size_t n, uint32_t* acc);
void GatherRowVector(const uint32_t* sums, const int32_t* index, const uint32_t* weights,
                     size_t taps, size_t stride, size_t n, uint32_t* acc);
size_t VectorLanes();

// Halving: the HALFTONE weights of an exact 2:1 shrink are 1, 1 over consecutive source
// pairs with total 2, so a target channel is (a + b + c + d + 2) / 4 of its 2 x 2 pixels.
// True when targets [t0, t1) of the axis have such weights.
bool IsHalving(const AxisWeights& axis, int32_t t0, int32_t t1);
// `targets` pixels of `channels` bytes at out from the pixel pairs of rows a and b.
void HalveRowScalar(const uint8_t* a, const uint8_t* b, size_t targets, size_t channels,
                    uint8_t* out);
void HalveRowVector(const uint8_t* a, const uint8_t* b, size_t targets, size_t channels,
                    uint8_t* out);

// The kernels Resample runs: the scalar twins, or the vectorised ones, which give the
// same bytes. SelectedStretchKernels is chosen once (base/simd_policy.h).
struct StretchKernels {
  decltype(&AccumulateRowsScalar) accumulate_rows;
  decltype(&GatherRowScalar) gather_row;
  decltype(&HalveRowScalar) halve_row;
};
StretchKernels ScalarStretchKernels();
StretchKernels VectorStretchKernels();

}  // namespace pictora::gdi::draw
