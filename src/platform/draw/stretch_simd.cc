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

}  // namespace pictora::gdi::draw::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pictora::gdi::draw {
HWY_EXPORT(AccumulateRowImpl);

void AccumulateRowVector(const uint8_t* src, uint32_t weight, uint32_t* acc, size_t n) {
  HWY_DYNAMIC_DISPATCH(AccumulateRowImpl)(src, weight, acc, n);
}
}  // namespace pictora::gdi::draw
#endif
