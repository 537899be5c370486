// The vectorised twin of the box blur, for pictures whose window sums fit 32 bits.
//
// Column sums are 32-bit lanes, one per byte of a row (B G R X). Each row's window sums come
// from a prefix sum of the column sums padded at both ends with its first and last value, so
// that the sum of pixel x is P[x + r + 1] - P[x - r] for every x, edges included, and whole
// vectors of pixels are done at once. The truncated quotient is estimated in single
// precision and then corrected by one step either way with exact integer products, so it is
// the integer quotient itself.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "raster/box_blur_simd.cc"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "raster/box_blur.h"

HWY_BEFORE_NAMESPACE();
namespace pictora::raster::blur_detail::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// columns[i] += enter[i] - leave[i]; either row may be null.
void MoveColumnsImpl(const uint8_t* enter, const uint8_t* leave, uint32_t* columns, size_t n) {
  const hn::ScalableTag<uint32_t> d32;
  const hn::Rebind<uint8_t, decltype(d32)> d8;
  const size_t lanes = hn::Lanes(d32);
  size_t i = 0;
  for (; i + lanes <= n; i += lanes) {
    auto sum = hn::LoadU(d32, columns + i);
    if (enter) sum = hn::Add(sum, hn::PromoteTo(d32, hn::LoadU(d8, enter + i)));
    if (leave) sum = hn::Sub(sum, hn::PromoteTo(d32, hn::LoadU(d8, leave + i)));
    hn::StoreU(sum, d32, columns + i);
  }
  for (; i < n; ++i)
    columns[i] += uint32_t{enter ? enter[i] : 0u} - uint32_t{leave ? leave[i] : 0u};
}

// prefix[4 (k + 1) + c] = prefix[4 k + c] + columns[4 k + c] for k < pixels.
void PrefixImpl(const uint32_t* columns, size_t pixels, uint32_t* prefix) {
#if HWY_TARGET == HWY_SCALAR
  for (size_t i = 0; i < 4 * pixels; ++i) prefix[i + 4] = prefix[i] + columns[i];
#else
  const hn::FixedTag<uint32_t, 4> d;
  auto sum = hn::LoadU(d, prefix);
  for (size_t k = 0; k < pixels; ++k) {
    sum = hn::Add(sum, hn::LoadU(d, columns + 4 * k));
    hn::StoreU(sum, d, prefix + 4 * (k + 1));
  }
#endif
}

// out[i] = (high[i] - low[i]) / (columns[i] * rows) for the colour lanes i < n; every
// fourth lane (the reserved byte) keeps what out holds.
void DivideRowImpl(const uint32_t* high, const uint32_t* low, const uint32_t* columns,
                   const float* inverse_columns, uint32_t rows, size_t n, uint8_t* out) {
  const hn::ScalableTag<uint32_t> d32;
  const hn::RebindToSigned<decltype(d32)> di;
  const hn::RebindToFloat<decltype(d32)> df;
  const hn::Rebind<uint8_t, decltype(d32)> d8;
  const size_t lanes = hn::Lanes(d32);
  size_t i = 0;
  if (lanes % 4 == 0) {
    const auto reserved = hn::Eq(hn::And(hn::Iota(d8, 0), hn::Set(d8, 3)), hn::Set(d8, 3));
    const auto rows_v = hn::Set(d32, rows);
    const auto inverse_rows = hn::Set(df, 1.0f / static_cast<float>(rows));
    const auto one = hn::Set(d32, 1);
    for (; i + lanes <= n; i += lanes) {
      const auto sum = hn::Sub(hn::LoadU(d32, high + i), hn::LoadU(d32, low + i));
      const auto count = hn::Mul(hn::LoadU(d32, columns + i), rows_v);
      const auto estimate = hn::Mul(
          hn::Mul(hn::ConvertTo(df, hn::BitCast(di, sum)), hn::LoadU(df, inverse_columns + i)),
          inverse_rows);
      auto q = hn::BitCast(d32, hn::ConvertTo(di, estimate));
      const auto product = hn::Mul(q, count);
      q = hn::IfThenElse(hn::Gt(product, sum), hn::Sub(q, one), q);
      q = hn::IfThenElse(hn::Gt(hn::Add(hn::Mul(q, count), count), sum), q, hn::Add(q, one));
      const auto bytes = hn::DemoteTo(d8, hn::BitCast(di, q));
      hn::StoreU(hn::IfThenElse(reserved, hn::LoadU(d8, out + i), bytes), d8, out + i);
    }
  }
  for (; i < n; ++i) {
    if (i % 4 != 3) out[i] = static_cast<uint8_t>((high[i] - low[i]) / (columns[i] * rows));
  }
}

size_t LanesImpl() {
#if HWY_TARGET == HWY_SCALAR
  return 0;
#else
  return hn::Lanes(hn::ScalableTag<uint32_t>());
#endif
}

}  // namespace pictora::raster::blur_detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <algorithm>
#include <vector>

#include "raster/blur_rows.h"

namespace pictora::raster::blur_detail {
HWY_EXPORT(MoveColumnsImpl);
HWY_EXPORT(PrefixImpl);
HWY_EXPORT(DivideRowImpl);
HWY_EXPORT(LanesImpl);

size_t BlurVectorLanes() { return HWY_DYNAMIC_DISPATCH(LanesImpl)(); }

namespace {

class VectorEngine {
 public:
  VectorEngine(int32_t width, int32_t radius)
      : width_(width),
        radius_(std::min(radius, width - 1)),
        columns_(4 * size_t(width)),
        prefix_(4 * (size_t(width) + 2 * size_t(radius_) + 1)),
        window_columns_(4 * size_t(width)),
        inverse_columns_(4 * size_t(width)) {
    for (int32_t x = 0; x < width; ++x) {
      const int32_t c = WindowColumns(x, width, radius_);
      for (size_t k = 0; k < 4; ++k) {
        window_columns_[4 * size_t(x) + k] = static_cast<uint32_t>(c);
        inverse_columns_[4 * size_t(x) + k] = 1.0f / static_cast<float>(c);
      }
    }
  }

  void Move(const uint8_t* enter, const uint8_t* leave) {
    HWY_DYNAMIC_DISPATCH(MoveColumnsImpl)(enter, leave, columns_.data(), columns_.size());
  }

  int32_t WriteRow(int32_t rows, int32_t limit, uint8_t* out) {
    // prefix_ holds P[-r .. W + r]; P[-r .. 0] stay 0, P[W + 1 .. W + r] repeat P[W].
    uint32_t* p0 = prefix_.data() + 4 * size_t(radius_);
    HWY_DYNAMIC_DISPATCH(PrefixImpl)(columns_.data(), size_t(width_), p0);
    uint32_t* last = p0 + 4 * size_t(width_);
    for (uint32_t* p = last + 4; p < prefix_.data() + prefix_.size(); p += 4) {
      std::copy(last, last + 4, p);
    }
    const uint32_t* high = prefix_.data() + 4 * (2 * size_t(radius_) + 1);
    HWY_DYNAMIC_DISPATCH(DivideRowImpl)
    (high, prefix_.data(), window_columns_.data(), inverse_columns_.data(),
     static_cast<uint32_t>(rows), 4 * size_t(limit), out);
    return limit;
  }

 private:
  int32_t width_;
  int32_t radius_;
  std::vector<uint32_t> columns_;
  std::vector<uint32_t> prefix_;
  std::vector<uint32_t> window_columns_;
  std::vector<float> inverse_columns_;
};

}  // namespace

BlurResult BoxBlurVector(const PixelView& src, const PixelView& dst, int32_t radius) {
  VectorEngine engine(src.width, radius);
  return WalkRows(src, dst, radius, engine);
}

}  // namespace pictora::raster::blur_detail
#endif
