// The vectorised twins of the blend kernels, compiled for every target Highway supports
// and chosen at run time.
//
// A vector of pixel words is worked on as 16-bit lanes: the even bytes of each word (blue,
// red) and the odd bytes (green, the unused top byte) widened in two vectors, so that
// t = b * d + a * s of every channel is an exact 16-bit product sum (at most 65025, or
// 65152 with blue's rounding term). Division by 255 is (x + (x >> 8) + 1) >> 8, exact for
// every x below 65535.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "watermark/blend_kernels_simd.cc"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "watermark/blend_kernels.h"

HWY_BEFORE_NAMESPACE();
namespace pictora::watermark::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
void BlendRunImpl(uint32_t* dest, const uint32_t* source, size_t n, uint8_t weight, uint32_t key) {
  ScalarBlendKernels().blend(dest, source, n, weight, key);
}
void BlendRunMaskedImpl(uint32_t* dest, const uint32_t* source, const uint32_t* mask, size_t n,
                        uint8_t weight, uint32_t key) {
  ScalarBlendKernels().blend_masked(dest, source, mask, n, weight, key);
}
#else
using D32 = hn::ScalableTag<uint32_t>;
using D16 = hn::Repartition<uint16_t, D32>;
using V32 = hn::Vec<D32>;
using V16 = hn::Vec<D16>;

HWY_INLINE V16 Divide255(V16 x) {
  const D16 d16;
  return hn::ShiftRight<8>(hn::Add(hn::Add(x, hn::ShiftRight<8>(x)), hn::Set(d16, 1)));
}

// MixColor for weights 1 to 254 in every lane: a16 and b16 hold a and 255 - a in both
// 16-bit halves of each word.
HWY_INLINE V32 MixBetween(V32 d, V32 s, V16 a16, V16 b16) {
  const D32 d32;
  const D16 d16;
  const V16 low = hn::Set(d16, 0x00FF);
  // Blue's rounding term, in the even lane of each word (the red one gets none).
  const V16 blue_half = hn::BitCast(d16, hn::Set(d32, 127u));
  const V16 dw = hn::BitCast(d16, d), sw = hn::BitCast(d16, s);
  const V16 even =
      hn::Add(hn::Add(hn::Mul(hn::And(dw, low), b16), hn::Mul(hn::And(sw, low), a16)), blue_half);
  const V16 odd = hn::Add(hn::Mul(hn::ShiftRight<8>(dw), b16), hn::Mul(hn::ShiftRight<8>(sw), a16));
  const V16 words = hn::Or(Divide255(even), hn::ShiftLeft<8>(Divide255(odd)));
  return hn::And(hn::BitCast(d32, words), hn::Set(d32, 0x00FFFFFFu));
}

// Weight `a` (0 to 255 in the low byte of each word) in both 16-bit halves of each word.
HWY_INLINE V16 SpreadWeight(V32 a) {
  const D16 d16;
  return hn::BitCast(d16, hn::Or(a, hn::ShiftLeft<16>(a)));
}

void BlendRunImpl(uint32_t* dest, const uint32_t* source, size_t n, uint8_t weight, uint32_t key) {
  if (weight == 0) return;
  const D32 d32;
  const D16 d16;
  const size_t lanes = hn::Lanes(d32);
  const V32 colour = hn::Set(d32, 0x00FFFFFFu), key_v = hn::Set(d32, key);
  const V16 a16 = hn::Set(d16, weight), b16 = hn::Set(d16, static_cast<uint16_t>(255 - weight));
  size_t i = 0;
  for (; i + lanes <= n; i += lanes) {
    const V32 s = hn::LoadU(d32, source + i), d = hn::LoadU(d32, dest + i);
    const auto keyed = hn::Eq(hn::And(s, colour), key_v);
    const V32 mixed = weight == 255 ? s : MixBetween(d, s, a16, b16);
    hn::StoreU(hn::IfThenElse(keyed, d, mixed), d32, dest + i);
  }
  ScalarBlendKernels().blend(dest + i, source + i, n - i, weight, key);
}

void BlendRunMaskedImpl(uint32_t* dest, const uint32_t* source, const uint32_t* mask, size_t n,
                        uint8_t weight, uint32_t key) {
  if (weight == 0) return;
  const D32 d32;
  const D16 d16;
  const size_t lanes = hn::Lanes(d32);
  const V32 colour = hn::Set(d32, 0x00FFFFFFu), key_v = hn::Set(d32, key);
  const V32 byte = hn::Set(d32, 0xFFu), zero = hn::Zero(d32);
  const V16 a16 = hn::Set(d16, weight), b16 = hn::Set(d16, static_cast<uint16_t>(255 - weight));
  const V16 full = hn::Set(d16, 255);
  size_t i = 0;
  for (; i + lanes <= n; i += lanes) {
    const V32 s = hn::LoadU(d32, source + i), d = hn::LoadU(d32, dest + i);
    const V32 m = hn::And(hn::LoadU(d32, mask + i), byte);
    const V16 m16 = SpreadWeight(m);
    V32 faded = MixBetween(d, s, m16, hn::Sub(full, m16));
    faded = hn::IfThenElse(hn::Eq(m, byte), s, faded);
    faded = hn::IfThenElse(hn::Eq(m, zero), d, faded);
    const V32 mixed = weight == 255 ? faded : MixBetween(d, faded, a16, b16);
    const auto keyed = hn::Eq(hn::And(s, colour), key_v);
    hn::StoreU(hn::IfThenElse(keyed, d, mixed), d32, dest + i);
  }
  ScalarBlendKernels().blend_masked(dest + i, source + i, mask + i, n - i, weight, key);
}
#endif

}  // namespace pictora::watermark::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pictora::watermark {

HWY_EXPORT(BlendRunImpl);
HWY_EXPORT(BlendRunMaskedImpl);

namespace {

void BlendRunVector(uint32_t* dest, const uint32_t* source, size_t n, uint8_t weight,
                    uint32_t key) {
  HWY_DYNAMIC_DISPATCH(BlendRunImpl)(dest, source, n, weight, key);
}

void BlendRunMaskedVector(uint32_t* dest, const uint32_t* source, const uint32_t* mask, size_t n,
                          uint8_t weight, uint32_t key) {
  HWY_DYNAMIC_DISPATCH(BlendRunMaskedImpl)(dest, source, mask, n, weight, key);
}

}  // namespace

BlendKernels VectorBlendKernels() { return {BlendRunVector, BlendRunMaskedVector}; }

}  // namespace pictora::watermark
#endif  // HWY_ONCE
