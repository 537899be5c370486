// The vectorised twin of the vertical resampling pass, compiled for every target Highway
// supports and chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/draw/stretch_simd.cc"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "platform/draw/stretch.h"

HWY_BEFORE_NAMESPACE();
namespace pictora::gdi::draw::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void AccumulateRowImpl(const uint8_t* src, uint32_t weight, uint32_t* acc, size_t n) {
  const hn::ScalableTag<uint32_t> d32;
  const hn::Rebind<uint8_t, decltype(d32)> d8;
  const auto w = hn::Set(d32, weight);
  const size_t lanes = hn::Lanes(d32);
  size_t i = 0;
  for (; i + lanes <= n; i += lanes) {
    const auto v = hn::PromoteTo(d32, hn::LoadU(d8, src + i));
    hn::StoreU(hn::Add(hn::LoadU(d32, acc + i), hn::Mul(v, w)), d32, acc + i);
  }
  for (; i < n; ++i) acc[i] += weight * src[i];
}

void GatherRowImpl(const uint32_t* sums, const int32_t* index, const uint32_t* weights, size_t taps,
                   size_t stride, size_t n, uint32_t* acc) {
  const hn::ScalableTag<uint32_t> d32;
  const hn::RebindToSigned<decltype(d32)> di;
  const size_t lanes = hn::Lanes(d32);
  for (size_t o = 0; o < n; o += lanes) {  // n and stride are whole vectors
    const auto at = hn::LoadU(di, index + o);
    auto sum = hn::Zero(d32);
    for (size_t k = 0; k < taps; ++k) {
      const auto v = hn::GatherIndex(d32, sums + k * stride, at);
      sum = hn::Add(sum, hn::Mul(v, hn::LoadU(d32, weights + k * n + o)));
    }
    hn::StoreU(sum, d32, acc + o);
  }
}

size_t LanesImpl() { return hn::Lanes(hn::ScalableTag<uint32_t>()); }

}  // namespace pictora::gdi::draw::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pictora::gdi::draw {
HWY_EXPORT(AccumulateRowImpl);
HWY_EXPORT(GatherRowImpl);
HWY_EXPORT(LanesImpl);

void GatherRowVector(const uint32_t* sums, const int32_t* index, const uint32_t* weights, size_t taps,
                     size_t stride, size_t n, uint32_t* acc) {
  HWY_DYNAMIC_DISPATCH(GatherRowImpl)(sums, index, weights, taps, stride, n, acc);
}

size_t VectorLanes() { return HWY_DYNAMIC_DISPATCH(LanesImpl)(); }

void AccumulateRowVector(const uint8_t* src, uint32_t weight, uint32_t* acc, size_t n) {
  HWY_DYNAMIC_DISPATCH(AccumulateRowImpl)(src, weight, acc, n);
}
}  // namespace pictora::gdi::draw
#endif
