// The vectorised twin of the colour conversion, compiled for every Highway target and
// chosen at run time. It gives the scalar function's bits: the weights are split so that
// every product and partial sum is exact in single precision (SplitColourWeights) and the
// one rounding is the last addition.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "jpeg/colour_kernels_simd.cc"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

#include "jpeg/block_kernels.h"

HWY_BEFORE_NAMESPACE();
namespace pictora::jpeg {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR

void ConvertRowImpl(const uint8_t* bgr, size_t count, const ColourWeights& w, float* out) {
  ScalarKernels().convert_row(bgr, count, w, out);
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

void ConvertRowImpl(const uint8_t* bgr, size_t count, const ColourWeights& w, float* out) {
  const SplitWeights s = SplitColourWeights(w);
  if (!s.exact) {
    ScalarKernels().convert_row(bgr, count, w, out);
    return;
  }
  const hn::ScalableTag<float> df;
  const hn::Rebind<int32_t, decltype(df)> di;
  const hn::Rebind<uint8_t, decltype(df)> d8;
  const size_t lanes = hn::Lanes(df);
  const auto hr = hn::Set(df, s.high_r), hg = hn::Set(df, s.high_g), hb = hn::Set(df, s.high_b);
  const auto lr = hn::Set(df, s.low_r), lg = hn::Set(df, s.low_g), lb = hn::Set(df, s.low_b);
  const auto offset = hn::Set(df, s.offset);
  constexpr size_t kChunk = 64;
  alignas(64) uint8_t planes[3][kChunk];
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
      // Every product and partial sum of either part is exact, so a fused multiply-add gives
      // the same bits as a product and a sum; the last addition is the one rounding.
      const auto high = hn::MulAdd(hb, b, hn::MulAdd(hg, g, hn::MulAdd(hr, r, offset)));
      const auto low = hn::MulAdd(lb, b, hn::MulAdd(lg, g, hn::Mul(lr, r)));
      hn::StoreU(hn::Add(high, low), df, out + x0 + k);
    }
    if (k < n) ScalarKernels().convert_row(in + 3 * k, n - k, w, out + x0 + k);
  }
}

#endif  // HWY_TARGET == HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace pictora::jpeg
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pictora::jpeg {

HWY_EXPORT(ConvertRowImpl);

void ConvertRowVector(const uint8_t* bgr, size_t count, const ColourWeights& w, float* out) {
  HWY_DYNAMIC_DISPATCH(ConvertRowImpl)(bgr, count, w, out);
}

}  // namespace pictora::jpeg
#endif  // HWY_ONCE
