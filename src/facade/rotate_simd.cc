// The vectorised twin of the rotation's row mapping, compiled for every target Highway
// supports and chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "facade/rotate_simd.cc"
#include "facade/rotate_kernels.h"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace pictora::facade::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The same additions and comparisons in double precision, lane by lane. A lane outside the
// source becomes -1 (x) and 0 (y) before the conversion, so only values in [0, W) and
// [0, H) are truncated to integers.
void MapRowImpl(const double* across_x, const double* across_y, int32_t n, double v_sin,
                double v_cos, const Mapping& m, int32_t* x, int32_t* y) {
  const hn::ScalableTag<double> d;
  const hn::Rebind<int32_t, decltype(d)> di;
  const size_t lanes = hn::Lanes(d);
  const auto vs = hn::Set(d, v_sin), vc = hn::Set(d, v_cos), half = hn::Set(d, 0.5);
  const auto zero = hn::Zero(d), w = hn::Set(d, m.w), h = hn::Set(d, m.h),
             minus_one = hn::Set(d, -1.0);
  int32_t k = 0;
  for (; static_cast<size_t>(k) + lanes <= static_cast<size_t>(n);
       k += static_cast<int32_t>(lanes)) {
    const auto tx = hn::Add(hn::Sub(hn::LoadU(d, across_x + k), vs), half);
    const auto ty = hn::Add(hn::Add(hn::LoadU(d, across_y + k), vc), half);
    const auto inside =
        hn::And(hn::And(hn::Ge(tx, zero), hn::Lt(tx, w)), hn::And(hn::Ge(ty, zero), hn::Lt(ty, h)));
    hn::StoreU(hn::DemoteTo(di, hn::IfThenElse(inside, tx, minus_one)), di, x + k);
    hn::StoreU(hn::DemoteTo(di, hn::IfThenElse(inside, ty, zero)), di, y + k);
  }
  MapRowScalar(across_x + k, across_y + k, n - k, v_sin, v_cos, m, x + k, y + k);
}

}  // namespace pictora::facade::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pictora::facade {
HWY_EXPORT(MapRowImpl);

void MapRowVector(const double* across_x, const double* across_y, int32_t n, double v_sin,
                  double v_cos, const Mapping& m, int32_t* x, int32_t* y) {
  HWY_DYNAMIC_DISPATCH(MapRowImpl)(across_x, across_y, n, v_sin, v_cos, m, x, y);
}
}  // namespace pictora::facade
#endif
