// Vectorised twins of the transform, quantiser and mask kernels, compiled for every
// Highway target and chosen at run time. They give the same bits as the scalar functions:
// every statement of the transform is computed with the same operations in the same order
// (the double-precision steps on promoted halves), the compiler may not fuse or reorder
// floating-point operations (-ffp-contract=off), and rounding is to nearest, ties to even.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "jpeg/block_kernels_simd.cc"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstring>

#include "jpeg/block_kernels.h"
#include "jpeg/tables.h"

HWY_BEFORE_NAMESPACE();
namespace pictora::jpeg {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR

void EncodeBandImpl(float* band, size_t stride, size_t blocks, const float* divisors,
                    int16_t* out) {
  ScalarKernels().encode_band(band, stride, blocks, divisors, out);
}
void AcMasksImpl(const int16_t* plane, size_t blocks, uint64_t* masks) {
  ScalarKernels().ac_masks(plane, blocks, masks);
}

#else

// ---- Transform: the one-dimensional pass on eight vectors, lane by lane.

using DF = hn::CappedTag<float, 8>;
using VF = hn::Vec<DF>;
constexpr size_t kLanes = hn::MaxLanes(DF());

// A float vector as two halves of doubles.
struct Wide {
  hn::Vec<hn::Rebind<double, hn::Half<DF>>> lo, hi;
};

HWY_INLINE Wide Promote(VF v) {
  const DF df;
  const hn::Half<DF> dh;
  const hn::Rebind<double, decltype(dh)> dd;
  // Through memory: the conversions then read their halves straight from it, which is
  // cheaper than extracting the upper half in a register.
  alignas(32) float lanes[kLanes];
  hn::Store(v, df, lanes);
  return {hn::PromoteTo(dd, hn::Load(dh, lanes)), hn::PromoteTo(dd, hn::Load(dh, lanes + kLanes / 2))};
}
HWY_INLINE VF Demote(const Wide& w) {
  const DF df;
  const hn::Half<DF> dh;
  return hn::Combine(df, hn::DemoteTo(dh, w.hi), hn::DemoteTo(dh, w.lo));
}
template <class Op>
HWY_INLINE Wide Apply(const Wide& a, const Wide& b, Op op) {
  return {op(a.lo, b.lo), op(a.hi, b.hi)};
}

HWY_INLINE void TransformLines(VF* d[8]) {
  const hn::Rebind<double, hn::Half<DF>> dd;
  const auto c1 = hn::Set(dd, 0.707106781186548), c2 = hn::Set(dd, 0.382683432365091);
  const auto c3 = hn::Set(dd, 0.541196100146196), c4 = hn::Set(dd, 1.30656296487638);
  auto add = [](auto a, auto b) { return hn::Add(a, b); };
  auto sub = [](auto a, auto b) { return hn::Sub(a, b); };
  auto scale = [](const Wide& a, auto c) { return Wide{hn::Mul(a.lo, c), hn::Mul(a.hi, c)}; };

  const VF t0 = hn::Add(*d[0], *d[7]), t7 = hn::Sub(*d[0], *d[7]);
  const VF t1 = hn::Add(*d[1], *d[6]), t6 = hn::Sub(*d[1], *d[6]);
  const VF t2 = hn::Add(*d[2], *d[5]), t5 = hn::Sub(*d[2], *d[5]);
  const VF t3 = hn::Add(*d[3], *d[4]), t4 = hn::Sub(*d[3], *d[4]);

  const VF a = hn::Add(t5, t4);
  const VF e13 = hn::Sub(t0, t3);
  const VF e10 = hn::Add(t0, t3);
  const VF e11 = hn::Add(t1, t2);
  const VF z1 = Demote(scale(Apply(Apply(Promote(t1), Promote(t2), sub), Promote(e13), add), c1));
  const VF b = hn::Add(t6, t7);
  const VF z3 = Demote(scale(Apply(Promote(t5), Promote(t6), add), c1));
  const Wide wa = Promote(a), wb = Promote(b);
  const VF w5 = Demote(scale(Apply(wb, wa, sub), c2));
  const Wide ww5 = Promote(w5);
  const VF z2 = Demote(Apply(scale(wa, c3), ww5, sub));
  const VF z4 = Demote(Apply(scale(wb, c4), ww5, sub));
  const VF z11 = hn::Add(t7, z3);
  const VF z13 = hn::Sub(t7, z3);

  *d[0] = hn::Add(e10, e11);
  *d[4] = hn::Sub(e10, e11);
  *d[1] = hn::Add(z11, z4);
  *d[7] = hn::Sub(z11, z4);
  *d[2] = hn::Add(e13, z1);
  *d[6] = hn::Sub(e13, z1);
  *d[5] = hn::Add(z13, z2);
  *d[3] = hn::Sub(z13, z2);
}

// Transposes 4 x 4 within each 128-bit block of four vectors.
HWY_INLINE void Transpose4(VF& a, VF& b, VF& c, VF& e) {
  const DF df;
  const hn::Repartition<uint64_t, DF> d64;
  const VF t0 = hn::InterleaveLower(df, a, b), t1 = hn::InterleaveLower(df, c, e);
  const VF t2 = hn::InterleaveUpper(df, a, b), t3 = hn::InterleaveUpper(df, c, e);
  a = hn::BitCast(df, hn::InterleaveLower(d64, hn::BitCast(d64, t0), hn::BitCast(d64, t1)));
  b = hn::BitCast(df, hn::InterleaveUpper(d64, hn::BitCast(d64, t0), hn::BitCast(d64, t1)));
  c = hn::BitCast(df, hn::InterleaveLower(d64, hn::BitCast(d64, t2), hn::BitCast(d64, t3)));
  e = hn::BitCast(df, hn::InterleaveUpper(d64, hn::BitCast(d64, t2), hn::BitCast(d64, t3)));
}

constexpr size_t kPerLine = 8 / kLanes;  // vectors per line of eight values

// v[line][k] holds values 8 * line + kLanes * k ...; afterwards it holds the transpose.
template <size_t kVectorLanes = kLanes>
HWY_INLINE void Transpose8(VF v[8][8 / kVectorLanes]) {
  if constexpr (kVectorLanes == 8) {
    const DF df;
    VF* r = &v[0][0];
    Transpose4(r[0], r[1], r[2], r[3]);
    Transpose4(r[4], r[5], r[6], r[7]);
    VF out[8];
    for (int c = 0; c < 4; ++c) {
      out[c] = hn::ConcatLowerLower(df, r[4 + c], r[c]);
      out[c + 4] = hn::ConcatUpperUpper(df, r[4 + c], r[c]);
    }
    for (int c = 0; c < 8; ++c) r[c] = out[c];
  } else {
    static_assert(kVectorLanes == 4, "vectors of 4 or 8 floats");
    // Quadrants: the transpose of (rows 4i.., columns 4j..) becomes (rows 4j.., columns 4i..).
    for (int q = 0; q < 4; ++q) {
      const int i = q / 2, j = q % 2;
      Transpose4(v[4 * i][j], v[4 * i + 1][j], v[4 * i + 2][j], v[4 * i + 3][j]);
    }
    for (int k = 0; k < 4; ++k) std::swap(v[k][1], v[4 + k][0]);
  }
}

// The zig-zag position of each value of a block held transposed: [8 * column + row].
constexpr std::array<int32_t, 64> kTransposedPosition = [] {
  std::array<int32_t, 64> t{};
  for (int c = 0; c < 8; ++c) {
    for (int i = 0; i < 8; ++i) t[8 * c + i] = kZigZagPosition[8 * i + c];
  }
  return t;
}();

// Zig-zag reordering by byte shuffles: output chunk k (positions 8k to 8k + 7) is the OR
// of shuffles of the transposed block's columns that hold any of its values.
struct ZigZagStep {
  uint8_t column;     // which 8-value column of the transposed block
  uint8_t bytes[16];  // shuffle of that column into the chunk; 0x80 leaves a lane zero
};
struct ZigZagPlan {
  std::array<ZigZagStep, 64> steps{};
  std::array<uint8_t, 9> first{};  // steps of chunk k: first[k] to first[k + 1] - 1
};
constexpr ZigZagPlan kZigZagPlan = [] {
  std::array<int32_t, 64> source{};  // transposed index of each zig-zag position
  for (int32_t t = 0; t < 64; ++t) source[kTransposedPosition[t]] = t;
  ZigZagPlan plan{};
  int32_t count = 0;
  for (int32_t k = 0; k < 8; ++k) {
    plan.first[k] = static_cast<uint8_t>(count);
    for (int32_t column = 0; column < 8; ++column) {
      ZigZagStep step{static_cast<uint8_t>(column), {}};
      bool used = false;
      for (int32_t lane = 0; lane < 8; ++lane) {
        const int32_t t = source[8 * k + lane];
        const bool here = t / 8 == column;
        step.bytes[2 * lane] = here ? static_cast<uint8_t>(2 * (t % 8)) : 0x80;
        step.bytes[2 * lane + 1] = here ? static_cast<uint8_t>(2 * (t % 8) + 1) : 0x80;
        used = used || here;
      }
      if (used) plan.steps[count++] = step;
    }
  }
  plan.first[8] = static_cast<uint8_t>(count);
  return plan;
}();

using Column = hn::Vec<hn::Full128<uint8_t>>;  // eight 16-bit values of one column

HWY_INLINE void StoreZigZag(const Column columns[8], int16_t* out) {
  const hn::Full128<int16_t> d16;
  const hn::Full128<uint8_t> d8;
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) {
    auto chunk = hn::Zero(d8);
#pragma GCC unroll 8
    for (int s = kZigZagPlan.first[k]; s < kZigZagPlan.first[k + 1]; ++s) {
      const ZigZagStep& step = kZigZagPlan.steps[s];
      chunk = hn::Or(chunk, hn::TableLookupBytesOr0(columns[step.column], hn::LoadU(d8, step.bytes)));
    }
    hn::StoreU(hn::BitCast(d16, chunk), d16, out + 8 * k);
  }
}

void EncodeBandImpl(float* band, size_t stride, size_t blocks, const float* divisors,
                    int16_t* out) {
  const DF df;
  const hn::Half<DF> dh;
  const hn::Rebind<double, decltype(dh)> dd;
  const hn::Rebind<int32_t, decltype(dd)> di;
  // Divisors as doubles, in the transposed order the row pass leaves: [8 * column + row].
  alignas(64) double divisors_t[64];
  for (int n = 0; n < 64; ++n) divisors_t[n] = divisors[kTransposedPosition[n]];
  const size_t half = kLanes / 2;
  const hn::Rebind<int16_t, decltype(dd)> d16;
  alignas(64) int16_t quantised[64];
  const hn::Full128<int16_t> d16x8;
  const hn::Full128<uint8_t> d8x16;
  Column columns[8];
  for (size_t blk = 0; blk < blocks; ++blk, out += 64) {
    VF v[8][kPerLine];
    for (int r = 0; r < 8; ++r) {
      for (size_t k = 0; k < kPerLine; ++k) v[r][k] = hn::LoadU(df, band + r * stride + 8 * blk + kLanes * k);
    }
    for (size_t k = 0; k < kPerLine; ++k) {
      VF* lines[8] = {&v[0][k], &v[1][k], &v[2][k], &v[3][k], &v[4][k], &v[5][k], &v[6][k], &v[7][k]};
      TransformLines(lines);  // columns
    }
    Transpose8(v);
    for (size_t k = 0; k < kPerLine; ++k) {
      VF* lines[8] = {&v[0][k], &v[1][k], &v[2][k], &v[3][k], &v[4][k], &v[5][k], &v[6][k], &v[7][k]};
      TransformLines(lines);  // rows, now held as columns
    }
    for (int c = 0; c < 8; ++c) {
      for (size_t k = 0; k < kPerLine; ++k) {
        const size_t at = 8 * c + kLanes * k;
        const Wide w = Promote(v[c][k]);
        // Exact products of two singles, rounded to nearest even.
        const auto lo = hn::Round(hn::Mul(w.lo, hn::Load(dd, divisors_t + at)));
        const auto hi = hn::Round(hn::Mul(w.hi, hn::Load(dd, divisors_t + at + half)));
        const auto q_lo = hn::DemoteTo(d16, hn::DemoteTo(di, lo));
        const auto q_hi = hn::DemoteTo(d16, hn::DemoteTo(di, hi));
        hn::Store(q_lo, d16, quantised + at);
        hn::Store(q_hi, d16, quantised + at + half);
      }
    }
    for (int c = 0; c < 8; ++c) columns[c] = hn::BitCast(d8x16, hn::Load(d16x8, quantised + 8 * c));
    StoreZigZag(columns, out);
  }
}

// ---- Non-zero masks of quantised blocks, for the two Huffman passes.

void AcMasksImpl(const int16_t* plane, size_t blocks, uint64_t* masks) {
  const hn::ScalableTag<int16_t> d;
  const size_t lanes = hn::Lanes(d);
  if (lanes < 8 || 64 % lanes != 0) {
    ScalarKernels().ac_masks(plane, blocks, masks);
    return;
  }
  const auto zero = hn::Zero(d);
  for (size_t b = 0; b < blocks; ++b, plane += 64) {
    alignas(8) uint8_t bits[8];
    for (size_t i = 0; i < 64; i += lanes) {
      hn::StoreMaskBits(d, hn::Not(hn::Eq(hn::LoadU(d, plane + i), zero)), bits + i / 8);
    }
    uint64_t mask;
    std::memcpy(&mask, bits, 8);  // bit z of the little-endian word is coefficient z
    masks[b] = mask & ~uint64_t{1};
  }
}

#endif  // HWY_TARGET == HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace pictora::jpeg
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pictora::jpeg {

HWY_EXPORT(EncodeBandImpl);
HWY_EXPORT(AcMasksImpl);

namespace {

void EncodeBandVector(float* band, size_t stride, size_t blocks, const float* divisors,
                      int16_t* out) {
  HWY_DYNAMIC_DISPATCH(EncodeBandImpl)(band, stride, blocks, divisors, out);
}

void AcMasksVector(const int16_t* plane, size_t blocks, uint64_t* masks) {
  HWY_DYNAMIC_DISPATCH(AcMasksImpl)(plane, blocks, masks);
}

}  // namespace

BlockKernels VectorKernels() { return {ConvertRowVector, EncodeBandVector, AcMasksVector}; }

void ForEachVectorTarget(const std::function<void(const char* name)>& run) {
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    run(hwy::TargetName(target));
  }
  hwy::SetSupportedTargetsForTest(0);
}

}  // namespace pictora::jpeg
#endif  // HWY_ONCE
