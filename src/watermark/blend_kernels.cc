/*
 * Blends views of pixel words row by row. The view functions fetch the selected kernel pair once,
 * then pass it each row, with the destination's size setting row count and length. The scalar runs
 * also finish the pixels left over when a vectorised run ends.
 */
#include "watermark/blend_kernels.h"

#include "base/simd_policy.h"
#include "watermark/watermark.h"

namespace pictora::watermark {
namespace {

// Drops the source's top byte before the key test, so 0xFF123456 matches key 0x123456; a key above
// 0xFFFFFF matches nothing.
constexpr uint32_t kColourBits = 0x00FFFFFFu;

void BlendRunScalar(uint32_t* dest, const uint32_t* source, size_t n, uint8_t weight,
                    uint32_t key) {
  for (size_t i = 0; i < n; ++i) {
    if ((source[i] & kColourBits) != key) dest[i] = MixColor(dest[i], source[i], weight);
  }
}

void BlendRunMaskedScalar(uint32_t* dest, const uint32_t* source, const uint32_t* mask, size_t n,
                          uint8_t weight, uint32_t key) {
  for (size_t i = 0; i < n; ++i) {
    // The key is tested on the unfaded source, so a keyed pixel stays whatever its mask.
    if ((source[i] & kColourBits) == key) continue;
    // The cast keeps the mask's low byte. With dest 0, source 255, mask 128 and weight 128, a
    // channel fades to 128, then ends at 64.
    const uint32_t faded = MixColor(dest[i], source[i], static_cast<uint8_t>(mask[i]));
    dest[i] = MixColor(dest[i], faded, weight);
  }
}

}  // namespace

BlendKernels ScalarBlendKernels() { return {BlendRunScalar, BlendRunMaskedScalar}; }

const BlendKernels& SelectedBlendKernels() {
  return SelectKernels(ScalarBlendKernels, VectorBlendKernels);
}

void BlendView(const pixels::PixelView& dest, const pixels::ConstPixelView& source, uint8_t weight,
               uint32_t key) {
  const BlendKernels& kernels = SelectedBlendKernels();
  const auto n = static_cast<size_t>(dest.width);
  for (int32_t y = 0; y < dest.height; ++y) {
    kernels.blend(dest.Row<uint32_t>(y), source.Row<uint32_t>(y), n, weight, key);
  }
}

void BlendViewMasked(const pixels::PixelView& dest, const pixels::ConstPixelView& source,
                     const pixels::ConstPixelView& mask, uint8_t weight, uint32_t key) {
  const BlendKernels& kernels = SelectedBlendKernels();
  const auto n = static_cast<size_t>(dest.width);
  for (int32_t y = 0; y < dest.height; ++y) {
    kernels.blend_masked(dest.Row<uint32_t>(y), source.Row<uint32_t>(y), mask.Row<uint32_t>(y), n,
                         weight, key);
  }
}

}  // namespace pictora::watermark
