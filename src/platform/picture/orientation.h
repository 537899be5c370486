// Turning and mirroring a picture as its EXIF orientation asks, so that it comes out as a
// viewer shows it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/picture/image.h"

namespace pictora::picture {

struct AlphaPicture;  // platform/picture.h

// Orientations 5 to 8 exchange width and height.
inline bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// Writes `stored` into `out` as orientation 1 to 8 asks; `out` has the turned size. Both
// are 24-bit, or both 32-bit (kBgrx32: the fourth byte, an alpha, goes along).
void ApplyOrientation(const pixels::ConstPixelView& stored, int orientation,
                      const pixels::PixelView& out);

// The picture as orientation 1 to 8 shows it: `stored` itself for 1 (or a value out of
// range), else a new picture of the turned size; a picture with its size only gets the
// turned size. Memory running out throws std::bad_alloc.
Image Turned(Image stored, int orientation);
// The same for a B,G,R,A picture with its alpha, in place.
void TurnAlpha(AlphaPicture& picture, int orientation);

}  // namespace pictora::picture
