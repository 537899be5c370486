// The per-pixel work of the blends, on runs of pixel words in memory. The scalar
// functions are the definition (MixColor pixel by pixel); the vectorised twins
// (blend_kernels_simd.cc) must give the same words, and tests compare them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pixels.h"

namespace pictora::watermark {

// dest[i] := MixColor(dest[i], source[i], weight) for the n words where the source's low
// 24 bits differ from `key`; the others keep dest[i].
using BlendRunFn = void (*)(uint32_t* dest, const uint32_t* source, size_t n, uint8_t weight,
                            uint32_t key);
// The same with mask[i]'s blue byte m fading the source in first:
// dest[i] := MixColor(dest[i], MixColor(dest[i], source[i], m), weight).
using BlendRunMaskedFn = void (*)(uint32_t* dest, const uint32_t* source, const uint32_t* mask,
                                  size_t n, uint8_t weight, uint32_t key);

struct BlendKernels {
  BlendRunFn blend;
  BlendRunMaskedFn blend_masked;
};

BlendKernels ScalarBlendKernels();
// The best vectorised kernels for this processor.
BlendKernels VectorBlendKernels();
// The kernels the blends run, chosen once: the vectorised ones unless the scalar path is
// forced (base/simd_policy.h).
const BlendKernels& SelectedBlendKernels();

// The selected kernels row by row over views of 32-bit pixels of one size (the mask's may
// be larger; its top-left part is used).
void BlendView(const pixels::PixelView& dest, const pixels::ConstPixelView& source, uint8_t weight,
               uint32_t key);
void BlendViewMasked(const pixels::PixelView& dest, const pixels::ConstPixelView& source,
                     const pixels::ConstPixelView& mask, uint8_t weight, uint32_t key);

}  // namespace pictora::watermark
