// Turning and mirroring a picture as its EXIF orientation asks, so that it comes out as a
// viewer shows it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/picture/image.h"

namespace pictora::picture {

// Orientations 5 to 8 exchange width and height.
inline bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// Writes the 24-bit `stored` into the 24-bit `out` as orientation 1 to 8 asks; `out` has
// the turned size.
void ApplyOrientation(const pixels::PixelView& stored, int orientation,
                      const pixels::PixelView& out);

}  // namespace pictora::picture
