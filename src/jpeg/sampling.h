// Sampling: turning the captured pixels of a picture into the quantised planes of its
// components. The capture itself (copying or stretching the source into the surface, and
// repeating the last column and row into the padding) is a callback, so the same code runs
// on the drawing layer's surface and on a plain buffer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "jpeg/block_kernels.h"
#include "jpeg/components.h"
#include "jpeg/tables.h"
#include "platform/pixels.h"

namespace pictora::jpeg {

// The size of the 24-bit capture surface planes are captured into: the picture's size
// rounded up to whole blocks, and the bytes of one row (padded to 4). The overflow failure
// 6 when the surface's bytes do not fit 32 bits.
struct CaptureSize {
  int32_t width8 = 0;
  int32_t height8 = 0;
  int32_t stride = 0;
};
CaptureSize CaptureSurfaceSize(int32_t width, int32_t height);

// Fills the plane's area of the surface: columns 0 to padded_width - 1 of its lowest
// padded_height rows, padding included.
using CaptureFn = std::function<void(const PlaneGeometry& plane)>;

// Builds every component's plane from the 24-bit `surface` (B,G,R pixels), capturing each
// distinct padded plane size once.
void SamplePlanes(ComponentSet& set, const std::array<QuantTable, 4>& quant, int32_t width,
                  int32_t height, const pixels::PixelView& surface, const CaptureFn& capture,
                  const BlockKernels& kernels);

// Where plane rows [first, first + rows) can be read: a 24-bit view whose row 0 is plane
// row `first` (the strip they were captured into, or pixels that already hold them).
using StripCaptureFn =
    std::function<pixels::ConstPixelView(const PlaneGeometry& plane, int32_t first, int32_t rows)>;
// The same planes strip by strip, at most `strip_rows` rows (a multiple of 8) at a time, so
// that the pixels are sampled while they are in cache.
void SamplePlanesInStrips(ComponentSet& set, const std::array<QuantTable, 4>& quant, int32_t width,
                          int32_t height, int32_t strip_rows, const StripCaptureFn& capture,
                          const BlockKernels& kernels);

}  // namespace pictora::jpeg
