// Vectorised twins of the transform, quantiser and mask kernels, compiled for every
// Highway target and chosen at run time. They give the same bits as the scalar functions:
// every statement of the transform is computed with the same operations in the same order
// (the double-precision steps on promoted halves), the compiler may not fuse or reorder
// floating-point operations (-ffp-contract=off), and rounding is to nearest, ties to even.
// The quantiser reaches the same integers by another route where the processor has fused
// multiply-add (see Quantise).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "jpeg/block_kernels_simd.cc"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cmath>
#include <cstring>

#include "jpeg/block_kernels.h"
#include "jpeg/tables.h"
#include "jpeg/zigzag_shuffles.h"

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
void QuantizeProductsImpl(const float* x, const float* d, size_t count, int32_t* out) {
  for (size_t i = 0; i < count; ++i) {
    out[i] = static_cast<int32_t>(std::nearbyint(static_cast<double>(x[i]) * d[i]));
  }
}

#else

// ---- Transform: the one-dimensional pass on eight vectors, lane by lane.

using DF = hn::CappedTag<float, 8>;
using VF = hn::Vec<DF>;
using DI = hn::RebindToSigned<DF>;
using VI = hn::Vec<DI>;
using DH = hn::Half<DF>;
using DD = hn::Rebind<double, DH>;
using VD = hn::Vec<DD>;
constexpr size_t kLanes = hn::MaxLanes(DF());
constexpr size_t kPerLine = 8 / kLanes;  // vectors per line of eight values

// A float vector as two halves of doubles.
struct Wide {
  VD lo, hi;
};

// Two ways to promote, for balance. In registers, the upper half goes through the one
// unit that moves data across 128-bit halves, which the conversions to single precision
// and the transposes also need; through memory, both halves convert straight from a load
// but wait a few cycles more for the store to forward. Values on the longest dependency
// chain are promoted in registers, the others through memory.
HWY_INLINE Wide PromoteInRegisters(VF v) {
  const DH dh;
  const DD dd;
  return {hn::PromoteTo(dd, hn::LowerHalf(dh, v)), hn::PromoteTo(dd, hn::UpperHalf(dh, v))};
}
HWY_INLINE Wide PromoteThroughMemory(VF v) {
  const DF df;
  const DH dh;
  const DD dd;
  alignas(32) float lanes[kLanes];
  hn::Store(v, df, lanes);
  // Keeps the compiler from turning the round trip back into a register extraction.
  asm("" : "+m"(lanes));
  return {hn::PromoteTo(dd, hn::Load(dh, lanes)),
          hn::PromoteTo(dd, hn::Load(dh, lanes + kLanes / 2))};
}
HWY_INLINE VF Demote(const Wide& w) {
  const DF df;
  const DH dh;
  return hn::Combine(df, hn::DemoteTo(dh, w.hi), hn::DemoteTo(dh, w.lo));
}
// The value a statement stores in single precision, kept as doubles for the statements
// that read it: each half rounded to single and back, without joining and splitting halves.
HWY_INLINE Wide RoundToSingle(const Wide& w) {
  const DH dh;
  const DD dd;
  return {hn::PromoteTo(dd, hn::DemoteTo(dh, w.lo)), hn::PromoteTo(dd, hn::DemoteTo(dh, w.hi))};
}
template <class Op>
HWY_INLINE Wide Apply(const Wide& a, const Wide& b, Op op) {
  return {op(a.lo, b.lo), op(a.hi, b.hi)};
}

// Pass k of a block held as v[line][k]: eight lines of kLanes values each.
HWY_INLINE void TransformLines(VF v[8][kPerLine], size_t k) {
  const DD dd;
  const auto c1 = hn::Set(dd, 0.707106781186548), c2 = hn::Set(dd, 0.382683432365091);
  const auto c3 = hn::Set(dd, 0.541196100146196), c4 = hn::Set(dd, 1.30656296487638);
  auto add = [](auto a, auto b) { return hn::Add(a, b); };
  auto sub = [](auto a, auto b) { return hn::Sub(a, b); };
  auto scale = [](const Wide& a, auto c) { return Wide{hn::Mul(a.lo, c), hn::Mul(a.hi, c)}; };
  VF &d0 = v[0][k], &d1 = v[1][k], &d2 = v[2][k], &d3 = v[3][k];
  VF &d4 = v[4][k], &d5 = v[5][k], &d6 = v[6][k], &d7 = v[7][k];

  const VF t0 = hn::Add(d0, d7), t7 = hn::Sub(d0, d7);
  const VF t1 = hn::Add(d1, d6), t6 = hn::Sub(d1, d6);
  const VF t2 = hn::Add(d2, d5), t5 = hn::Sub(d2, d5);
  const VF t3 = hn::Add(d3, d4), t4 = hn::Sub(d3, d4);

  // The statements are ordered so that each value dies soon after it is made: with few
  // values live at once, they stay in registers.
  const VF e13 = hn::Sub(t0, t3);
  const VF e10 = hn::Add(t0, t3);
  const VF e11 = hn::Add(t1, t2);
  d0 = hn::Add(e10, e11);
  d4 = hn::Sub(e10, e11);
  const Wide wt1 = PromoteThroughMemory(t1), wt2 = PromoteThroughMemory(t2);
  const VF z1 = Demote(scale(Apply(Apply(wt1, wt2, sub), PromoteThroughMemory(e13), add), c1));
  d2 = hn::Add(e13, z1);
  d6 = hn::Sub(e13, z1);

  const VF a = hn::Add(t5, t4);
  const VF b = hn::Add(t6, t7);
  const Wide wt5 = PromoteThroughMemory(t5), wt6 = PromoteThroughMemory(t6);
  const VF z3 = Demote(scale(Apply(wt5, wt6, add), c1));
  const VF z11 = hn::Add(t7, z3);
  const VF z13 = hn::Sub(t7, z3);

  const Wide wa = PromoteInRegisters(a), wb = PromoteInRegisters(b);
  const Wide w5 = RoundToSingle(scale(Apply(wb, wa, sub), c2));
  const VF z2 = Demote(Apply(scale(wa, c3), w5, sub));
  const VF z4 = Demote(Apply(scale(wb, c4), w5, sub));
  d1 = hn::Add(z11, z4);
  d7 = hn::Sub(z11, z4);
  d5 = hn::Add(z13, z2);
  d3 = hn::Sub(z13, z2);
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

// v[line][k] holds values 8 * line + kLanes * k ...; afterwards it holds the transpose.
template <size_t kVectorLanes = kLanes>
HWY_INLINE void Transpose8(VF v[8][8 / kVectorLanes]) {
  if constexpr (kVectorLanes == 8) {
    const DF df;
    VF* r = &v[0][0];
    Transpose4(r[0], r[1], r[2], r[3]);
    Transpose4(r[4], r[5], r[6], r[7]);
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) {
      const VF low = hn::ConcatLowerLower(df, r[4 + c], r[c]);
      r[4 + c] = hn::ConcatUpperUpper(df, r[4 + c], r[c]);
      r[c] = low;
    }
  } else {
    static_assert(kVectorLanes == 4, "vectors of 4 or 8 floats");
    // Quadrants: the transpose of (rows 4i.., columns 4j..) becomes (rows 4j.., columns 4i..).
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
      const int i = q / 2, j = q % 2;
      Transpose4(v[4 * i][j], v[4 * i + 1][j], v[4 * i + 2][j], v[4 * i + 3][j]);
    }
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) std::swap(v[k][1], v[4 + k][0]);
  }
}

// ---- Quantiser: round_half_even of the exact product of a coefficient and its divisor.

// Whole-valued floats to int32 (|v| < 2^31, so no overflow fix-up is needed).
HWY_INLINE VI WholeToInt(VF v) {
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
  return VI{_mm256_cvttps_epi32(v.raw)};
#else
  return hn::ConvertTo(DI(), v);
#endif
}

#if HWY_NATIVE_FMA
// In single precision, for |x * d| < 2^22. With p = fl(x * d) and r = round_half_even(p),
// f = p - r is exact, and the half-integers around p are floats. Rounding to nearest is
// monotonic, so the exact product lies on the same side of each half-integer as p, except
// one that p equals:
// - |f| < 1/2: the product lies strictly within 1/2 of r; r is the answer.
// - |f| = 1/2: p is a half-integer and r its even neighbour. The product is p (a tie: r),
//   beyond p, away from r (then r + 2f), or short of p (r).
// Which of the three is the sign of x * d - p. fma(x, d, -p) rounds that difference once,
// which keeps its sign, and it never rounds to zero: with x = X 2^i, d = D 2^j (X, D
// integers below 2^24) and |p| >= 1/2, both x * d and p are multiples of 2^(i + j) >= 2^-49,
// far above the smallest subnormal.
HWY_INLINE VI Quantise(VF x, VF d) {
  const DF df;
  const DI di;
  const VF p = hn::Mul(x, d);
  const VF e = hn::MulSub(x, d, p);
  const VF r = hn::Round(p);
  const VF f = hn::Sub(p, r);
  const VF half = hn::Set(df, 0.5f), zero = hn::Zero(df);
  // All ones (-1) in the lanes that go one up, and in those that go one down.
  const VI up = hn::BitCast(di, hn::VecFromMask(df, hn::And(hn::Eq(f, half), hn::Gt(e, zero))));
  const VI down =
      hn::BitCast(di, hn::VecFromMask(df, hn::And(hn::Eq(f, hn::Neg(half)), hn::Lt(e, zero))));
  return hn::Add(hn::Sub(WholeToInt(r), up), down);
}
#else
// In double precision, where the product of two floats is exact.
HWY_INLINE VI Quantise(VF x, VF d) {
  const hn::Rebind<int32_t, DD> dh32;
  const Wide wx = PromoteInRegisters(x), wd = PromoteInRegisters(d);
  const auto lo = hn::DemoteTo(dh32, hn::Round(hn::Mul(wx.lo, wd.lo)));
  const auto hi = hn::DemoteTo(dh32, hn::Round(hn::Mul(wx.hi, wd.hi)));
  return hn::Combine(DI(), hi, lo);
}
#endif

// With fused multiply-add, the single-precision product is rounded first: that is the
// answer unless it is exactly a half-integer in some lane, which is rare, and only then is
// the vector quantised the full way. A branch per vector keeps the full way to the one
// vector that needs it (in flat blocks, the DC coefficient's) and stays well predicted.
HWY_INLINE VI QuantiseVector(VF x, VF d) {
#if HWY_NATIVE_FMA
  const DF df;
  const VF p = hn::Mul(x, d);
  const VF r = hn::Round(p);
  if (HWY_LIKELY(hn::AllFalse(df, hn::Eq(hn::Abs(hn::Sub(p, r)), hn::Set(df, 0.5f))))) {
    return WholeToInt(r);
  }
#endif
  return Quantise(x, d);
}

// ---- Zig-zag order.

using D16 = hn::Repartition<int16_t, DF>;
using V16 = hn::Vec<D16>;
using D8 = hn::Repartition<uint8_t, DF>;
constexpr size_t kBlocks = kLanes / 4;  // 128-bit blocks in a vector of 16-bit values

// How QuantiseBlock leaves a block in 16-bit registers (natural indexes).
constexpr std::array<std::array<uint8_t, 8 * kBlocks>, 8 / kBlocks> kPackedLayout = [] {
  std::array<std::array<uint8_t, 8 * kBlocks>, 8 / kBlocks> layout{};
  for (size_t s = 0; s < 8 / kBlocks; ++s) {
    for (size_t lane = 0; lane < 8 * kBlocks; ++lane) {
      // Two blocks: a pack of columns 2s, 2s + 1 keeps rows 0-3 in the low block, 4-7 in
      // the high one. One block: column s, rows 0-7.
      const size_t column = kBlocks == 2 ? 2 * s + lane % 8 / 4 : s;
      const size_t row = kBlocks == 2 ? 4 * (lane / 8) + lane % 4 : lane;
      layout[s][lane] = static_cast<uint8_t>(8 * row + column);
    }
  }
  return layout;
}();
constexpr ZigZagShuffles<kBlocks> kZigZag = PlanZigZagShuffles<kBlocks>(kPackedLayout);

HWY_INLINE void StoreZigZag(const V16 packed[8 / kBlocks], int16_t* out) {
  const D16 d16;
  const D8 d8;
  hn::Vec<D8> plain[8 / kBlocks], swapped[8 / kBlocks];
#pragma GCC unroll 8
  for (size_t s = 0; s < 8 / kBlocks; ++s) {
    plain[s] = hn::BitCast(d8, packed[s]);
    if constexpr (kBlocks == 2) swapped[s] = hn::SwapAdjacentBlocks(plain[s]);
  }
#pragma GCC unroll 8
  for (size_t k = 0; k < 8 / kBlocks; ++k) {
    auto chunk = hn::Zero(d8);
#pragma GCC unroll 8
    for (size_t i = kZigZag.first[k]; i < kZigZag.first[k + 1]; ++i) {
      const auto& step = kZigZag.steps[i];
      const auto& source = step.swapped ? swapped[step.source] : plain[step.source];
      chunk = hn::Or(chunk, hn::TableLookupBytesOr0(source, hn::Load(d8, step.bytes)));
    }
    hn::StoreU(hn::BitCast(d16, chunk), d16, out + 8 * kBlocks * k);
  }
}

using Block = VF[8][kPerLine];  // v[line][k]: values kLanes * k ... of each line

HWY_INLINE void LoadBlock(const float* band, size_t stride, Block v) {
  const DF df;
#pragma GCC unroll 16
  for (size_t r = 0; r < 8; ++r) {
#pragma GCC unroll 2
    for (size_t k = 0; k < kPerLine; ++k) v[r][k] = hn::LoadU(df, band + r * stride + kLanes * k);
  }
}

HWY_INLINE void TransformColumns(Block v) {
#pragma GCC unroll 2
  for (size_t k = 0; k < kPerLine; ++k) TransformLines(v, k);
}

// The row pass on the transposed block; leaves v[c] holding column c of the result.
HWY_INLINE void TransformRows(Block v) {
  Transpose8(v);
#pragma GCC unroll 2
  for (size_t k = 0; k < kPerLine; ++k) TransformLines(v, k);
}

// Quantises a block and packs it to 16 bits in the layout kPackedLayout describes, each
// pair of vectors as soon as it is made, so that few values are live at once.
// divisors_t: the divisors in the order of the transposed block, [8 * column + row].
HWY_INLINE void QuantiseBlock(Block v, const float* divisors_t, int16_t* out) {
  const DF df;
  const D16 d16;
  auto quantised = [&](size_t c, size_t k) {
    return QuantiseVector(v[c][k], hn::Load(df, divisors_t + 8 * c + kLanes * k));
  };
  V16 packed[8 / kBlocks];
#pragma GCC unroll 8
  for (size_t s = 0; s < 8 / kBlocks; ++s) {
    if constexpr (kBlocks == 2) {
      packed[s] = hn::ReorderDemote2To(d16, quantised(2 * s, 0), quantised(2 * s + 1, 0));
    } else {
      packed[s] = hn::ReorderDemote2To(d16, quantised(s, 0), quantised(s, kPerLine - 1));
    }
  }
  StoreZigZag(packed, out);
}

// N neighbouring blocks, each step done for all of them before the next: one block is a
// long dependency chain, and the other blocks' independent work fills its latencies.
template <size_t N>
HWY_INLINE void EncodeBlocks(const float* band, size_t stride, const float* divisors_t,
                             int16_t* out) {
  Block v[N];
#pragma GCC unroll 4
  for (size_t i = 0; i < N; ++i) LoadBlock(band + 8 * i, stride, v[i]);
#pragma GCC unroll 4
  for (size_t i = 0; i < N; ++i) TransformColumns(v[i]);
#pragma GCC unroll 4
  for (size_t i = 0; i < N; ++i) TransformRows(v[i]);
#pragma GCC unroll 4
  for (size_t i = 0; i < N; ++i) QuantiseBlock(v[i], divisors_t, out + 64 * i);
}

void EncodeBandImpl(float* band, size_t stride, size_t blocks, const float* divisors,
                    int16_t* out) {
  // The divisors in the order the row pass leaves a block: [8 * column + row].
  alignas(64) float divisors_t[64];
  for (size_t n = 0; n < 64; ++n) divisors_t[n] = divisors[kZigZagPosition[8 * (n % 8) + n / 8]];
  constexpr size_t kInFlight = 2;
  size_t blk = 0;
  for (; blk + kInFlight <= blocks; blk += kInFlight) {
    EncodeBlocks<kInFlight>(band + 8 * blk, stride, divisors_t, out + 64 * blk);
  }
  for (; blk < blocks; ++blk) EncodeBlocks<1>(band + 8 * blk, stride, divisors_t, out + 64 * blk);
}

void QuantizeProductsImpl(const float* x, const float* d, size_t count, int32_t* out) {
  const DF df;
  for (size_t i = 0; i < count; i += kLanes) {
    hn::StoreU(QuantiseVector(hn::LoadU(df, x + i), hn::LoadU(df, d + i)), DI(), out + i);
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
HWY_EXPORT(QuantizeProductsImpl);

namespace {

void EncodeBandVector(float* band, size_t stride, size_t blocks, const float* divisors,
                      int16_t* out) {
  HWY_DYNAMIC_DISPATCH(EncodeBandImpl)(band, stride, blocks, divisors, out);
}

void AcMasksVector(const int16_t* plane, size_t blocks, uint64_t* masks) {
  HWY_DYNAMIC_DISPATCH(AcMasksImpl)(plane, blocks, masks);
}

}  // namespace

void QuantizeProductsVector(const float* x, const float* d, size_t count, int32_t* out) {
  HWY_DYNAMIC_DISPATCH(QuantizeProductsImpl)(x, d, count, out);
}

BlockKernels VectorKernels() { return {ConvertRowsVector, EncodeBandVector, AcMasksVector}; }

}  // namespace pictora::jpeg
#endif  // HWY_ONCE
