// The vectorised twin of the YUV row conversion, compiled for every Highway target and
// chosen at run time. Lane by lane it does the scalar function's single-precision steps in
// the same order (no fused multiply-adds), so its bytes are the scalar function's.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/picture/yuv_rows_simd.cc"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

#include "platform/picture/yuv_rows.h"

HWY_BEFORE_NAMESPACE();
namespace pictora::picture {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR

void YuvRowImpl(const uint8_t* y, const uint8_t* u, const uint8_t* v, size_t count,
                int chroma_shift, const YuvWeights& w, uint8_t* bgr) {
  ScalarYuvKernels().row(y, u, v, count, chroma_shift, w, bgr);
}

#else

// `n` pixels whose chroma is already one sample a pixel (a multiple of the lanes).
template <class DF>
HWY_INLINE void Convert(DF df, const uint8_t* y, const uint8_t* u, const uint8_t* v, size_t n,
                        const YuvWeights& w, uint8_t* bgr) {
  const hn::Rebind<int32_t, DF> di;
  const hn::Rebind<uint8_t, DF> d8;
  const auto bias_y = hn::Set(df, w.bias_y), range_y = hn::Set(df, w.range_y);
  const auto bias_uv = hn::Set(df, w.bias_uv), range_uv = hn::Set(df, w.range_uv);
  const auto r_cr = hn::Set(df, w.r_cr), b_cb = hn::Set(df, w.b_cb);
  const auto g_cr = hn::Set(df, w.g_cr), g_cb = hn::Set(df, w.g_cb), kg = hn::Set(df, w.kg);
  const auto two = hn::Set(df, 2.0f), zero = hn::Zero(df), one = hn::Set(df, 1.0f);
  const auto half = hn::Set(df, 0.5f), full = hn::Set(df, 255.0f);
  auto widen = [&](const uint8_t* p) {
    return hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d8, p)));
  };
  auto quantise = [&](hn::Vec<DF> x) {
    const auto clamped = hn::Min(hn::Max(x, zero), one);
    return hn::DemoteTo(d8, hn::ConvertTo(di, hn::Add(half, hn::Mul(clamped, full))));
  };
  const size_t lanes = hn::Lanes(df);
  for (size_t i = 0; i < n; i += lanes) {
    const auto luma = hn::Div(hn::Sub(widen(y + i), bias_y), range_y);
    const auto cb = hn::Div(hn::Sub(widen(u + i), bias_uv), range_uv);
    const auto cr = hn::Div(hn::Sub(widen(v + i), bias_uv), range_uv);
    const auto r = hn::Add(luma, hn::Mul(r_cr, cr));
    const auto b = hn::Add(luma, hn::Mul(b_cb, cb));
    const auto g =
        hn::Sub(luma, hn::Div(hn::Mul(two, hn::Add(hn::Mul(g_cr, cr), hn::Mul(g_cb, cb))), kg));
    hn::StoreInterleaved3(quantise(b), quantise(g), quantise(r), d8, bgr + 3 * i);
  }
}

void YuvRowImpl(const uint8_t* y, const uint8_t* u, const uint8_t* v, size_t count,
                int chroma_shift, const YuvWeights& w, uint8_t* bgr) {
  const hn::ScalableTag<float> df;
  const size_t lanes = hn::Lanes(df);
  // Chunks of pixels; with subsampled chroma each chunk's samples are first spread to one
  // a pixel, so the vectors take them as they take luma.
  constexpr size_t kChunk = 256;  // a multiple of every target's lanes
  uint8_t spread_u[kChunk], spread_v[kChunk];
  const size_t whole = count / lanes * lanes;
  for (size_t x = 0; x < whole; x += kChunk) {
    const size_t n = std::min(kChunk, whole - x);
    const uint8_t* cu = u + x;
    const uint8_t* cv = v + x;
    if (chroma_shift != 0) {
      for (size_t i = 0; i < n; ++i) {
        spread_u[i] = u[(x + i) >> 1];
        spread_v[i] = v[(x + i) >> 1];
      }
      cu = spread_u, cv = spread_v;
    }
    Convert(df, y + x, cu, cv, n, w, bgr + 3 * x);
  }
  // The last pixels through the scalar function (`whole` is even: so is every lane count).
  const size_t c = whole >> chroma_shift;
  ScalarYuvKernels().row(y + whole, u + c, v + c, count - whole, chroma_shift, w, bgr + 3 * whole);
}

#endif  // HWY_TARGET == HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace pictora::picture
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pictora::picture {

HWY_EXPORT(YuvRowImpl);

namespace {
void YuvRowVector(const uint8_t* y, const uint8_t* u, const uint8_t* v, size_t count,
                  int chroma_shift, const YuvWeights& w, uint8_t* bgr) {
  HWY_DYNAMIC_DISPATCH(YuvRowImpl)(y, u, v, count, chroma_shift, w, bgr);
}
}  // namespace

YuvKernels VectorYuvKernels() { return {YuvRowVector}; }

}  // namespace pictora::picture
#endif  // HWY_ONCE
