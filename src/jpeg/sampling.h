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

namespace pictora::jpeg {

// The 24-bit surface planes are captured into: width8 x height8 pixels (the picture's size
// rounded up to whole blocks), B,G,R, rows bottom-up and `stride` bytes apart.
struct CaptureSurface {
  uint8_t* bits = nullptr;
  int32_t width8 = 0;
  int32_t height8 = 0;
  int32_t stride = 0;
};
// The surface's size for a picture; the overflow failure 6 when it does not fit 32 bits.
CaptureSurface CaptureSurfaceSize(int32_t width, int32_t height);

// Fills the plane's area of the surface: columns 0 to padded_width - 1 of its lowest
// padded_height rows, padding included.
using CaptureFn = std::function<void(const PlaneGeometry& plane)>;

// Builds every component's plane, capturing each distinct padded plane size once.
void SamplePlanes(ComponentSet& set, const std::array<QuantTable, 4>& quant, int32_t width,
                  int32_t height, const CaptureSurface& surface, const CaptureFn& capture,
                  const BlockKernels& kernels);

// Where plane rows [first, first + rows) can be read: the surface that holds them (the
// strip they were captured into, or pixels that already hold them as they are) and the
// device row of that surface where plane row `first` lies; the rows after it follow.
// `stride` may be negative in such a view: memory row m lies at bits + m * stride.
struct StripView {
  CaptureSurface surface;
  int32_t device_row = 0;
};
using StripCaptureFn =
    std::function<StripView(const PlaneGeometry& plane, int32_t first, int32_t rows)>;
// The same planes strip by strip from surfaces of a few block rows (at most
// `strip.height8`, a multiple of 8), so that the pixels are sampled while they are in cache.
void SamplePlanesInStrips(ComponentSet& set, const std::array<QuantTable, 4>& quant,
                          int32_t width, int32_t height, const CaptureSurface& strip,
                          const StripCaptureFn& capture, const BlockKernels& kernels);

}  // namespace pictora::jpeg
