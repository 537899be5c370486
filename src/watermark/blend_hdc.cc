// BlendHDC and BlendHDCMasked: the rectangles read out of their contexts as pixel words,
// blended in memory by the kernels, and the result written back in one transfer.
#include <algorithm>

#include "base/failure.h"
#include "watermark/blend_kernels.h"
#include "watermark/watermark.h"

namespace pictora::watermark {
namespace {

// The part of a w x h rectangle at (x, y) that lies inside the destination's bitmap, and
// where it starts inside the rectangle. Pixels outside are never written back, so they
// need not be read or blended either.
struct Overlap {
  int32_t x, y;           // in the destination
  int32_t dx, dy;         // offset inside the rectangle
  int32_t width, height;  // 0 when nothing overlaps
};

Overlap OverlapWithBitmap(gdi::HDC dest, int32_t x, int32_t y, int32_t w, int32_t h) {
  gdi::BITMAP bitmap{};
  if (gdi::GetObjectA(gdi::GetCurrentObject(dest, gdi::OBJ_BITMAP), sizeof bitmap, &bitmap) !=
      sizeof bitmap) {
    return {};
  }
  const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
  const int64_t right = std::min<int64_t>(int64_t{x} + w, bitmap.bmWidth);
  const int64_t bottom = std::min<int64_t>(int64_t{y} + h, bitmap.bmHeight);
  if (right <= left || bottom <= top) return {};
  return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(left - x),
          static_cast<int32_t>(top - y), static_cast<int32_t>(right - left),
          static_cast<int32_t>(bottom - top)};
}

// A 32-bit top-down surface holding the rectangle of `from` at (x, y); what lies outside
// `from`'s bitmap reads as 0, as a new bitmap starts. An (x, y) past 32 bits lies outside
// every bitmap and leaves the surface 0.
gdi::MemorySurface ReadWords(gdi::HDC from, int64_t x, int64_t y, int32_t width, int32_t height) {
  gdi::MemorySurface surface = gdi::MemorySurface::Create(width, -height, 32);
  if (!surface.ok()) throw Failure(FailureCode::kOutOfMemory);
  if (x <= INT32_MAX && y <= INT32_MAX) {
    gdi::BitBlt(surface.hdc(), 0, 0, width, height, from, static_cast<int32_t>(x),
                static_cast<int32_t>(y), gdi::SRCCOPY);
  }
  return surface;
}

template <typename Blend>
void BlendOverlap(gdi::HDC dest, int32_t dest_x, int32_t dest_y, int32_t w, int32_t h,
                  gdi::HDC source, int32_t src_x, int32_t src_y, uint8_t weight, Blend&& blend) {
  if (weight == 0 || w <= 0 || h <= 0) return;
  const Overlap o = OverlapWithBitmap(dest, dest_x, dest_y, w, h);
  if (o.width == 0) return;
  const gdi::MemorySurface d = ReadWords(dest, o.x, o.y, o.width, o.height);
  const gdi::MemorySurface s =
      ReadWords(source, int64_t{src_x} + o.dx, int64_t{src_y} + o.dy, o.width, o.height);
  blend(d.view(), s.view(), o);
  gdi::BitBlt(dest, o.x, o.y, o.width, o.height, d.hdc(), 0, 0, gdi::SRCCOPY);
}

}  // namespace

void BlendHDC(gdi::HDC dest, int32_t dest_x, int32_t dest_y, int32_t w, int32_t h,
              gdi::HDC source, int32_t src_x, int32_t src_y, uint8_t weight, uint32_t key) {
  BlendOverlap(dest, dest_x, dest_y, w, h, source, src_x, src_y, weight,
               [&](const pixels::PixelView& d, const pixels::PixelView& s, const Overlap&) {
                 BlendView(d, s, weight, key);
               });
}

void BlendHDCMasked(gdi::HDC dest, int32_t dest_x, int32_t dest_y, int32_t w, int32_t h,
                    gdi::HDC source, int32_t src_x, int32_t src_y, uint8_t weight, uint32_t key,
                    gdi::HDC mask) {
  BlendOverlap(dest, dest_x, dest_y, w, h, source, src_x, src_y, weight,
               [&](const pixels::PixelView& d, const pixels::PixelView& s, const Overlap& o) {
                 const gdi::MemorySurface m = ReadWords(mask, o.dx, o.dy, o.width, o.height);
                 BlendViewMasked(d, s, m.view(), weight, key);
               });
}

}  // namespace pictora::watermark
