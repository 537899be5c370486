// Turning and mirroring a picture as its EXIF orientation asks, so that it comes out as a
// viewer shows it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/picture/image.h"

namespace pictora::picture {

// Rows of 3-byte B,G,R pixels: row y (from the top) starts at first + y * step. A
// bottom-up bitmap is the same with `first` at its last memory row and a negative step.
struct PixelRows {
  uint8_t* first = nullptr;
  ptrdiff_t step = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t* Row(int32_t y) const { return first + static_cast<ptrdiff_t>(y) * step; }
};

inline PixelRows RowsOf(Image& image) {
  return {image.pixels.data(), static_cast<ptrdiff_t>(image.stride), image.width, image.height};
}

// Orientations 5 to 8 exchange width and height.
inline bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// Writes `stored` into `out` as orientation 1 to 8 asks; `out` has the turned size.
void ApplyOrientation(const Image& stored, int orientation, const PixelRows& out);

}  // namespace pictora::picture
