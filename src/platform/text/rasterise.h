// Glyph outlines scaled, turned and placed, rasterised into grey levels by FreeType's
// anti-aliasing rasteriser (unhinted, so every angle and size is the same shape).
#pragma once

#include <cstdint>

#include "platform/text.h"
#include "platform/text/line_layout.h"

namespace pictora::text {

// The line turned counter-clockwise by `escapement` tenths of a degree about its reference
// point, restricted to `clip` (coordinates relative to the reference point, y down).
Coverage RasteriseLine(const LineLayout& line, int32_t escapement, const pixels::Rect& clip);

// The line's character cell (its advance by ascent plus descent), turned the same way:
// what an opaque background fills.
Coverage RasteriseCell(const LineLayout& line, int32_t escapement, const pixels::Rect& clip);

}  // namespace pictora::text
