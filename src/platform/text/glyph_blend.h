// Blending grey levels onto pixels in a colour.
#pragma once

#include <cstdint>

#include "platform/pixels.h"
#include "platform/text.h"

namespace pictora::text {

// Each channel of a covered pixel becomes round((c x colour + (255 - c) x pixel) / 255);
// pixels of level 0, and pixels outside the view, are not touched. `coverage` is placed
// with its reference point at (x, y) of the view.
void BlendCoverage(const pixels::PixelView& view, const Coverage& coverage, int32_t x, int32_t y,
                   gdi::COLORREF colour);

}  // namespace pictora::text
