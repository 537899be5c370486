// Helpers the operations share: size checks, premultiplied alpha, placement by anchor.
#pragma once

#include <cstdint>
#include <utility>

#include "pipeline/ops.h"

namespace pictora::pipeline {

// Throws kLimit when a new picture of this size would pass the resource limits.
void CheckNewSize(int64_t width, int64_t height, int32_t channels);

// R,G,B,A with each colour multiplied by alpha / 255 (rounded), and back (c * 255 / a,
// rounded and clipped; colour 0 where alpha is 0).
Pixels Premultiplied(const Pixels& rgba);
void Unpremultiply(Pixels& rgba);

// The same samples with an alpha channel added (255) or dropped (composited over white).
Pixels WithAlphaChannel(const Pixels& rgb);
Pixels FlattenedOnWhite(const Pixels& rgba);

// The top-left of a box of w x h placed at `anchor` in a picture of W x H, `margin`
// pixels in from the edges it touches.
std::pair<int64_t, int64_t> AnchoredAt(Anchor anchor, int64_t margin, int64_t W, int64_t H,
                                       int64_t w, int64_t h);

// Blends colour `c` at `weight` (0 to 255 * 255, coverage times opacity) into pixel `p`
// of a picture with `channels` samples: over compositing with straight alpha.
void BlendPixel(uint8_t* p, int32_t channels, const Colour& c, uint32_t weight);

}  // namespace pictora::pipeline
