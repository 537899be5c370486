// The vectorised twins of the resampling passes (vertical sums, horizontal gathering),
// compiled for every target Highway supports and chosen at run time.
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

// Up to four rows per pass over the sums, so that each sum is loaded and stored once for
// four rows instead of once per row.
void AccumulateRowsImpl(const uint8_t* const* rows, const uint32_t* weights, size_t count, uint32_t* acc,
                        size_t n) {
  const hn::ScalableTag<uint32_t> d32;
  const hn::Rebind<uint8_t, decltype(d32)> d8;
  const size_t lanes = hn::Lanes(d32);
  size_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const uint8_t *r0 = rows[k], *r1 = rows[k + 1], *r2 = rows[k + 2], *r3 = rows[k + 3];
    const auto w0 = hn::Set(d32, weights[k]), w1 = hn::Set(d32, weights[k + 1]);
    const auto w2 = hn::Set(d32, weights[k + 2]), w3 = hn::Set(d32, weights[k + 3]);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
      auto sum = hn::LoadU(d32, acc + i);
      sum = hn::Add(sum, hn::Mul(hn::PromoteTo(d32, hn::LoadU(d8, r0 + i)), w0));
      sum = hn::Add(sum, hn::Mul(hn::PromoteTo(d32, hn::LoadU(d8, r1 + i)), w1));
      sum = hn::Add(sum, hn::Mul(hn::PromoteTo(d32, hn::LoadU(d8, r2 + i)), w2));
      sum = hn::Add(sum, hn::Mul(hn::PromoteTo(d32, hn::LoadU(d8, r3 + i)), w3));
      hn::StoreU(sum, d32, acc + i);
    }
    for (; i < n; ++i) {
      acc[i] += weights[k] * r0[i] + weights[k + 1] * r1[i] + weights[k + 2] * r2[i] + weights[k + 3] * r3[i];
    }
  }
  for (; k < count; ++k) AccumulateRowImpl(rows[k], weights[k], acc, n);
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
HWY_EXPORT(AccumulateRowsImpl);

void AccumulateRowsVector(const uint8_t* const* rows, const uint32_t* weights, size_t count, uint32_t* acc,
                          size_t n) {
  HWY_DYNAMIC_DISPATCH(AccumulateRowsImpl)(rows, weights, count, acc, n);
}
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
