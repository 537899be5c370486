// The vectorised twins of the YUV conversion's two steps, compiled for every Highway target
// and chosen at run time. Lane by lane they do the scalar functions' single-precision steps
// in the same order (no fused multiply-adds), so their bytes are the scalar functions'.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further target, so it must name this very
// file and be set before that include.
#define HWY_TARGET_INCLUDE "platform/picture/yuv_rows_simd.cc"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/picture/yuv_rows.h"

// What lies between this and HWY_AFTER_NAMESPACE is compiled once per target with that target's
// instructions enabled, each copy in its own HWY_NAMESPACE.
HWY_BEFORE_NAMESPACE();
namespace pictora::picture {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR

// The target without vectors forwards to the scalar functions, so the dispatch tables below find
// both names for every target.
void ChromaImpl(const uint8_t* u, const uint8_t* v, size_t count, int shift, const YuvWeights& w,
                float* r, float* g, float* b) {
  ScalarYuvKernels().chroma(u, v, count, shift, w, r, g, b);
}
void LumaImpl(const uint8_t* y, size_t count, const YuvWeights& w, const float* r, const float* g,
              const float* b, uint8_t* bgr) {
  ScalarYuvKernels().luma(y, count, w, r, g, b, bgr);
}

#else

using DF = hn::ScalableTag<float>;

// Reads one byte per float lane from `p`, which needs no alignment. The bytes pass through int32
// lanes, and 0..255 converts to float exactly.
HWY_INLINE hn::Vec<DF> Widen(const uint8_t* p) {
  const DF df;
  return hn::ConvertTo(
      df, hn::PromoteTo(hn::Rebind<int32_t, DF>(), hn::LoadU(hn::Rebind<uint8_t, DF>(), p)));
}

// Handles whole vectors of samples, then leaves the remainder to the scalar kernel, so nothing is
// read or written past `count` samples.
void ChromaImpl(const uint8_t* u, const uint8_t* v, size_t count, int shift, const YuvWeights& w,
                float* r, float* g, float* b) {
  const DF df;
  const size_t lanes = hn::Lanes(df);
  const auto bias = hn::Set(df, w.bias_uv), range = hn::Set(df, w.range_uv);
  const auto r_cr = hn::Set(df, w.r_cr), b_cb = hn::Set(df, w.b_cb);
  const auto g_cr = hn::Set(df, w.g_cr), g_cb = hn::Set(df, w.g_cb), kg = hn::Set(df, w.kg);
  const auto two = hn::Set(df, 2.0f);
  // Each term once, or twice in a row (one for each of the two pixels across).
  auto store = [&](hn::Vec<DF> t, float* to, size_t i) {
    // Only shifts 0 and 1 are handled. Interleaving a vector with itself turns t0, t1 into t0, t0,
    // t1, t1, and since `i` counts samples, the target offset doubles.
    if (shift == 0) {
      hn::StoreU(t, df, to + i);
    } else {
      hn::StoreInterleaved2(t, t, df, to + 2 * i);
    }
  };
  size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    const auto cb = hn::Div(hn::Sub(Widen(u + i), bias), range);
    const auto cr = hn::Div(hn::Sub(Widen(v + i), bias), range);
    store(hn::Mul(r_cr, cr), r, i);
    // Same order as the scalar expression: the sum, times two, then divided by kg. MulAdd would
    // round once instead of twice and could change bytes.
    store(hn::Div(hn::Mul(two, hn::Add(hn::Mul(g_cr, cr), hn::Mul(g_cb, cb))), kg), g, i);
    store(hn::Mul(b_cb, cb), b, i);
  }
  // With 10 samples, 4 lanes and shift 1, the loop stops at i = 8; the last 2 samples write terms
  // 16 to 19.
  const size_t at = i << shift;
  ScalarYuvKernels().chroma(u + i, v + i, count - i, shift, w, r + at, g + at, b + at);
}

void LumaImpl(const uint8_t* y, size_t count, const YuvWeights& w, const float* r, const float* g,
              const float* b, uint8_t* bgr) {
  const DF df;
  const hn::Rebind<int32_t, DF> di;
  const hn::Rebind<uint8_t, DF> d8;
  const size_t lanes = hn::Lanes(df);
  const auto bias = hn::Set(df, w.bias_y), range = hn::Set(df, w.range_y);
  const auto zero = hn::Zero(df), one = hn::Set(df, 1.0f);
  const auto half = hn::Set(df, 0.5f), full = hn::Set(df, 255.0f);
  // Matches Quantised: ConvertTo truncates as the scalar cast does, and the clamp beforehand keeps
  // each value within 0..255, so DemoteTo has nothing to saturate.
  auto quantise = [&](hn::Vec<DF> x) {
    const auto clamped = hn::Min(hn::Max(x, zero), one);
    return hn::DemoteTo(d8, hn::ConvertTo(di, hn::Add(half, hn::Mul(clamped, full))));
  };
  size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    const auto luma = hn::Div(hn::Sub(Widen(y + i), bias), range);
    // Interleaves the three vectors as B, G, R, writing exactly 3 * lanes bytes, so the loop stays
    // within the row.
    hn::StoreInterleaved3(quantise(hn::Add(luma, hn::LoadU(df, b + i))),
                          quantise(hn::Sub(luma, hn::LoadU(df, g + i))),
                          quantise(hn::Add(luma, hn::LoadU(df, r + i))), d8, bgr + 3 * i);
  }
  // Terms are already one per pixel, so they advance by `i` like the luma, while the output
  // advances by 3 bytes a pixel.
  ScalarYuvKernels().luma(y + i, count - i, w, r + i, g + i, b + i, bgr + 3 * i);
}

#endif  // HWY_TARGET == HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace pictora::picture
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pictora::picture {

// Builds the table of per-target versions that HWY_DYNAMIC_DISPATCH picks from; HWY_ONCE keeps it
// to a single definition.
HWY_EXPORT(ChromaImpl);
HWY_EXPORT(LumaImpl);

namespace {
// An ordinary function whose address fits ChromaFunction; the target is looked up inside, on each
// call.
void ChromaVector(const uint8_t* u, const uint8_t* v, size_t count, int shift, const YuvWeights& w,
                  float* r, float* g, float* b) {
  HWY_DYNAMIC_DISPATCH(ChromaImpl)(u, v, count, shift, w, r, g, b);
}
void LumaVector(const uint8_t* y, size_t count, const YuvWeights& w, const float* r, const float* g,
                const float* b, uint8_t* bgr) {
  HWY_DYNAMIC_DISPATCH(LumaImpl)(y, count, w, r, g, b, bgr);
}
}  // namespace

YuvKernels VectorYuvKernels() { return {ChromaVector, LumaVector}; }

}  // namespace pictora::picture
#endif  // HWY_ONCE
