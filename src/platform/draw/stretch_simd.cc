// The vectorised twins of the resampling passes (vertical sums, horizontal gathering),
// compiled for every target Highway supports and chosen at run time.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further target, so it must keep naming this
// very file if the file moves.
#define HWY_TARGET_INCLUDE "platform/draw/stretch_simd.cc"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "platform/draw/stretch.h"

// From here to HWY_AFTER_NAMESPACE the code is compiled once per target with that target's
// instructions enabled, each copy in its own HWY_NAMESPACE so that the definitions do not collide.
HWY_BEFORE_NAMESPACE();
namespace pictora::gdi::draw::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void AccumulateRowImpl(const uint8_t* src, uint32_t weight, uint32_t* acc, size_t n) {
  const hn::ScalableTag<uint32_t> d32;
  // As many 8-bit lanes as d32 has 32-bit ones, so a load takes exactly `lanes` bytes and cannot
  // run past the end of the row.
  const hn::Rebind<uint8_t, decltype(d32)> d8;
  const auto w = hn::Set(d32, weight);
  const size_t lanes = hn::Lanes(d32);
  size_t i = 0;
  for (; i + lanes <= n; i += lanes) {
    const auto v = hn::PromoteTo(d32, hn::LoadU(d8, src + i));
    // Add and Mul keep the low 32 bits, as uint32_t arithmetic does, so the vector part and the
    // tail agree bit for bit.
    hn::StoreU(hn::Add(hn::LoadU(d32, acc + i), hn::Mul(v, w)), d32, acc + i);
  }
  // Finishes the last n % lanes sums; a row need not be a whole number of vectors.
  for (; i < n; ++i) acc[i] += weight * src[i];
}

// Up to four rows per pass over the sums, so that each sum is loaded and stored once for
// four rows instead of once per row.
void AccumulateRowsImpl(const uint8_t* const* rows, const uint32_t* weights, size_t count,
                        uint32_t* acc, size_t n) {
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
    // The same four rows for the sums left over, before k moves on; without this the row ends
    // would miss these weights.
    for (; i < n; ++i) {
      acc[i] += weights[k] * r0[i] + weights[k + 1] * r1[i] + weights[k + 2] * r2[i] +
                weights[k + 3] * r3[i];
    }
  }
  // The one to three rows left: a count of 7 takes one pass of four, then three single rows.
  for (; k < count; ++k) AccumulateRowImpl(rows[k], weights[k], acc, n);
}

// Weights are stored tap by tap, n to a tap, so that neighbouring targets' weights load as one
// vector. With n = 8, tap 1 of target 3 is weights[11].
void GatherRowImpl(const uint32_t* sums, const int32_t* index, const uint32_t* weights, size_t taps,
                   size_t stride, size_t n, uint32_t* acc) {
  const hn::ScalableTag<uint32_t> d32;
  const hn::RebindToSigned<decltype(d32)> di;
  const size_t lanes = hn::Lanes(d32);
  // There is no tail loop: with 8 lanes, an n of 10 would read and write up to element 15.
  for (size_t o = 0; o < n; o += lanes) {  // n and stride are whole vectors
    const auto at = hn::LoadU(di, index + o);
    auto sum = hn::Zero(d32);
    for (size_t k = 0; k < taps; ++k) {
      // The indices count uint32_t elements, not bytes. They stay the same for each tap; only the
      // base moves, by `stride` sums.
      const auto v = hn::GatherIndex(d32, sums + k * stride, at);
      sum = hn::Add(sum, hn::Mul(v, hn::LoadU(d32, weights + k * n + o)));
    }
    // Overwrites acc, where the vertical pass adds to it, so acc needs no clearing beforehand.
    hn::StoreU(sum, d32, acc + o);
  }
}

#if HWY_TARGET == HWY_SCALAR
// This target has one-lane vectors, too small for the 128-bit blocks used below.
void HalveRowImpl(const uint8_t* a, const uint8_t* b, size_t targets, size_t channels,
                  uint8_t* out) {
  HalveRowScalar(a, b, targets, channels, out);
}
#else
// One channel of eight targets from 16 source pixels of two rows: the even and odd bytes
// of each row, as 16-bit lanes, summed and rounded.
template <class D8>
HWY_INLINE hn::Vec<hn::Rebind<uint8_t, hn::Repartition<uint16_t, D8> > > HalveChannel(
    D8 /* tag */, hn::Vec<D8> a, hn::Vec<D8> b) {
  const hn::Repartition<uint16_t, D8> d16;
  const auto low = hn::Set(d16, 0x00FF);
  const auto wa = hn::BitCast(d16, a), wb = hn::BitCast(d16, b);
  // Masking gives one byte of each pair and shifting the other; which is which does not matter to
  // a sum. Four bytes plus the rounding 2 reach at most 1022, well within 16 bits.
  auto sum = hn::Add(hn::And(wa, low), hn::ShiftRight<8>(wa));
  sum = hn::Add(sum, hn::Add(hn::And(wb, low), hn::ShiftRight<8>(wb)));
  sum = hn::ShiftRight<2>(hn::Add(sum, hn::Set(d16, 2)));
  // At most 255: the signed demotion takes it unchanged.
  const hn::RebindToSigned<decltype(d16)> di16;
  return hn::DemoteTo(hn::Rebind<uint8_t, decltype(d16)>(), hn::BitCast(di16, sum));
}

void HalveRowImpl(const uint8_t* a, const uint8_t* b, size_t targets, size_t channels,
                  uint8_t* out) {
  // The block size is fixed whatever the target's vector width: 16 source bytes per channel make 8
  // target bytes, hence the half-size tag for storing.
  const hn::Full128<uint8_t> d8;
  const hn::Full64<uint8_t> d8h;
  size_t t = 0;
  // Each step reads 48 bytes of both rows and writes 24. The channel count is part of the loop
  // condition, so at most one of the two loops runs and t carries on to the tail.
  for (; channels == 3 && t + 8 <= targets; t += 8) {
    hn::Vec<decltype(d8)> a0, a1, a2, b0, b1, b2;
    hn::LoadInterleaved3(d8, a + 3 * 2 * t, a0, a1, a2);
    hn::LoadInterleaved3(d8, b + 3 * 2 * t, b0, b1, b2);
    hn::StoreInterleaved3(HalveChannel(d8, a0, b0), HalveChannel(d8, a1, b1),
                          HalveChannel(d8, a2, b2), d8h, out + 3 * t);
  }
  for (; channels == 4 && t + 8 <= targets; t += 8) {
    hn::Vec<decltype(d8)> a0, a1, a2, a3, b0, b1, b2, b3;
    hn::LoadInterleaved4(d8, a + 4 * 2 * t, a0, a1, a2, a3);
    hn::LoadInterleaved4(d8, b + 4 * 2 * t, b0, b1, b2, b3);
    hn::StoreInterleaved4(HalveChannel(d8, a0, b0), HalveChannel(d8, a1, b1),
                          HalveChannel(d8, a2, b2), HalveChannel(d8, a3, b3), d8h, out + 4 * t);
  }
  // Handles the last 0 to 7 targets, or the whole row when channels is neither 3 nor 4.
  HalveRowScalar(a + 2 * channels * t, b + 2 * channels * t, targets - t, channels,
                 out + channels * t);
}
#endif

size_t LanesImpl() { return hn::Lanes(hn::ScalableTag<uint32_t>()); }

}  // namespace pictora::gdi::draw::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pictora::gdi::draw {
// Each export builds a table of the per-target versions, which HWY_DYNAMIC_DISPATCH indexes at run
// time; it must come before the dispatch that uses it.
HWY_EXPORT(AccumulateRowImpl);
HWY_EXPORT(GatherRowImpl);
HWY_EXPORT(AccumulateRowsImpl);

void AccumulateRowsVector(const uint8_t* const* rows, const uint32_t* weights, size_t count,
                          uint32_t* acc, size_t n) {
  HWY_DYNAMIC_DISPATCH(AccumulateRowsImpl)(rows, weights, count, acc, n);
}
HWY_EXPORT(LanesImpl);
HWY_EXPORT(HalveRowImpl);

void HalveRowVector(const uint8_t* a, const uint8_t* b, size_t targets, size_t channels,
                    uint8_t* out) {
  HWY_DYNAMIC_DISPATCH(HalveRowImpl)(a, b, targets, channels, out);
}

void GatherRowVector(const uint32_t* sums, const int32_t* index, const uint32_t* weights,
                     size_t taps, size_t stride, size_t n, uint32_t* acc) {
  HWY_DYNAMIC_DISPATCH(GatherRowImpl)(sums, index, weights, taps, stride, n, acc);
}

// Asks the target picked at run time, the same choice GatherRowVector makes, so padding n to this
// value suits its loop.
size_t VectorLanes() { return HWY_DYNAMIC_DISPATCH(LanesImpl)(); }

void AccumulateRowVector(const uint8_t* src, uint32_t weight, uint32_t* acc, size_t n) {
  HWY_DYNAMIC_DISPATCH(AccumulateRowImpl)(src, weight, acc, n);
}
}  // namespace pictora::gdi::draw
#endif
