// The vectorised twin of the colour conversion, compiled for every Highway target and
// chosen at run time. It gives the scalar function's bits: the weights are split so that
// every product and partial sum is exact in single precision (SplitColourWeights) and the
// one rounding is the last addition.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "jpeg/colour_kernels_simd.cc"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <array>
#include <utility>

#include "jpeg/block_kernels.h"

HWY_BEFORE_NAMESPACE();
namespace pictora::jpeg {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR

void ConvertRowsImpl(const uint8_t* bgr, size_t count, const ColourWeights* w, float* const* out,
                     size_t components) {
  ScalarKernels().convert_rows(bgr, count, w, out, components);
}

#else

// B,G,R bytes are deinterleaved into planes, then converted lane by lane.

HWY_INLINE void Deinterleave(const uint8_t* bgr, size_t n, uint8_t planes[3][64]) {
  const hn::Full128<uint8_t> d8x16;
  size_t j = 0;
  for (; j + 16 <= n; j += 16) {
    hn::Vec<decltype(d8x16)> b, g, r;
    hn::LoadInterleaved3(d8x16, bgr + 3 * j, b, g, r);
    hn::StoreU(b, d8x16, planes[0] + j);
    hn::StoreU(g, d8x16, planes[1] + j);
    hn::StoreU(r, d8x16, planes[2] + j);
  }
  for (; j < n; ++j) {
    planes[0][j] = bgr[3 * j];
    planes[1][j] = bgr[3 * j + 1];
    planes[2][j] = bgr[3 * j + 2];
  }
}

// The weights of one component as vectors.
template <class DF>
struct WeightVectors {
  hn::Vec<DF> hr, hg, hb, offset, lr, lg, lb;
  explicit WeightVectors(const SplitWeights& s)
      : hr(hn::Set(DF(), s.high_r)),
        hg(hn::Set(DF(), s.high_g)),
        hb(hn::Set(DF(), s.high_b)),
        offset(hn::Set(DF(), s.offset)),
        lr(hn::Set(DF(), s.low_r)),
        lg(hn::Set(DF(), s.low_g)),
        lb(hn::Set(DF(), s.low_b)) {}
};

// N components from the same pixels: the pixels are deinterleaved and widened once, then
// each component takes its own sums. N is a constant so that the weights stay in registers.
template <size_t N>
void ConvertComponents(const uint8_t* bgr, size_t count, const ColourWeights* weights,
                       const SplitWeights* split, float* const* out) {
  using DF = hn::ScalableTag<float>;
  const DF df;
  const hn::Rebind<int32_t, DF> di;
  const hn::Rebind<uint8_t, DF> d8;
  const size_t lanes = hn::Lanes(df);
  const auto w = [&]<size_t... I>(std::index_sequence<I...>) {
    return std::array<WeightVectors<DF>, N>{WeightVectors<DF>(split[I])...};
  }
  (std::make_index_sequence<N>());
  alignas(64) uint8_t planes[3][64];
  constexpr size_t kChunk = 64;
  for (size_t x0 = 0; x0 < count; x0 += kChunk) {
    const size_t n = std::min(kChunk, count - x0);
    const uint8_t* in = bgr + 3 * x0;
    Deinterleave(in, n, planes);
    size_t k = 0;
    for (; k + lanes <= n; k += lanes) {
      auto widen = [&](const uint8_t* p) {
        return hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d8, p)));
      };
      const auto r = widen(planes[2] + k), g = widen(planes[1] + k), b = widen(planes[0] + k);
#pragma GCC unroll 3
      for (size_t c = 0; c < N; ++c) {
        // Every product and partial sum of either part is exact, so a fused multiply-add
        // gives the same bits as a product and a sum; the last addition is the one rounding.
        const WeightVectors<DF>& v = w[c];
        const auto high = hn::MulAdd(v.hb, b, hn::MulAdd(v.hg, g, hn::MulAdd(v.hr, r, v.offset)));
        const auto low = hn::MulAdd(v.lb, b, hn::MulAdd(v.lg, g, hn::Mul(v.lr, r)));
        hn::StoreU(hn::Add(high, low), df, out[c] + x0 + k);
      }
    }
    if (k < n) {
      float* rest[3];
      for (size_t c = 0; c < N; ++c) rest[c] = out[c] + x0 + k;
      ScalarKernels().convert_rows(in + 3 * k, n - k, weights, rest, N);
    }
  }
}

// Up to three components from the same pixels.
void ConvertRowsImpl(const uint8_t* bgr, size_t count, const ColourWeights* weights,
                     float* const* out, size_t components) {
  SplitWeights split[3];
  bool exact = components >= 1 && components <= 3;
  for (size_t c = 0; exact && c < components; ++c) {
    split[c] = SplitColourWeights(weights[c]);
    exact = split[c].exact;
  }
  if (!exact) {
    ScalarKernels().convert_rows(bgr, count, weights, out, components);
  } else if (components == 1) {
    ConvertComponents<1>(bgr, count, weights, split, out);
  } else if (components == 2) {
    ConvertComponents<2>(bgr, count, weights, split, out);
  } else {
    ConvertComponents<3>(bgr, count, weights, split, out);
  }
}

#endif  // HWY_TARGET == HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace pictora::jpeg
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pictora::jpeg {

HWY_EXPORT(ConvertRowsImpl);

void ConvertRowsVector(const uint8_t* bgr, size_t count, const ColourWeights* w, float* const* out,
                       size_t components) {
  HWY_DYNAMIC_DISPATCH(ConvertRowsImpl)(bgr, count, w, out, components);
}

}  // namespace pictora::jpeg
#endif  // HWY_ONCE
