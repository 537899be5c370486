// How the watermark routines take a rectangle out of a context and put it back: only the
// part that lies on the destination's bitmap, read as 32-bit pixel words.
#pragma once

#include <cstdint>

#include "platform/gdi.h"

namespace pictora::watermark {

// The size and layout of the bitmap selected into `hdc`; all zero when there is none.
gdi::BITMAP SelectedBitmap(gdi::HDC hdc);

// The part of a w x h rectangle at (x, y) that lies inside the bitmap selected into a
// context, and where it starts inside the rectangle. Pixels outside are never written
// back, so they need not be read or worked on either.
struct Overlap {
  int32_t x, y;           // in the context's bitmap
  int32_t dx, dy;         // offset inside the rectangle
  int32_t width, height;  // 0 when nothing overlaps
};
Overlap OverlapWithBitmap(gdi::HDC dest, int32_t x, int32_t y, int32_t w, int32_t h);

// A 32-bit top-down surface holding the rectangle of `from` at (x, y); what lies outside
// `from`'s bitmap reads as 0, as a new bitmap starts (an (x, y) past 32 bits lies outside
// every bitmap). Throws failure 7 when the surface cannot be made.
gdi::MemorySurface ReadWords(gdi::HDC from, int64_t x, int64_t y, int32_t width, int32_t height);

// The surface's words written back over the overlap they were read from.
void WriteWords(const gdi::MemorySurface& words, gdi::HDC dest, const Overlap& at);

}  // namespace pictora::watermark
