/*
 * Clips a rectangle to the bitmap selected into a context, copies that part into a 32-bit surface
 * and copies it back. The Overlap passed to the write must be the one whose x, y and size were
 * read, because surface pixel (0, 0) lands on (at.x, at.y).
 */
#include "watermark/rectangles.h"

#include <algorithm>

#include "base/failure.h"

namespace pictora::watermark {

gdi::BITMAP SelectedBitmap(gdi::HDC hdc) {
  gdi::BITMAP bitmap{};
  // GetObjectA returns the bytes it stored, so a short or failed answer is dropped whole.
  if (gdi::GetObjectA(gdi::GetCurrentObject(hdc, gdi::OBJ_BITMAP), sizeof bitmap, &bitmap) !=
      sizeof bitmap) {
    return {};
  }
  return bitmap;
}

Overlap OverlapWithBitmap(gdi::HDC dest, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return {};
  // Without a bitmap the size is 0 x 0, which nothing overlaps.
  const gdi::BITMAP bitmap = SelectedBitmap(dest);
  // With x = -3 and w = 10 on a bitmap 100 wide, left is 0 and right 7, giving dx 3 and width 7.
  const pixels::Rect o = pixels::Rect::Sized(x, y, w, h)
                             .Intersect(pixels::Rect::Sized(0, 0, bitmap.bmWidth, bitmap.bmHeight));
  if (o.empty()) return {};
  return {static_cast<int32_t>(o.left),     static_cast<int32_t>(o.top),
          static_cast<int32_t>(o.left - x), static_cast<int32_t>(o.top - y),
          static_cast<int32_t>(o.width()),  static_cast<int32_t>(o.height())};
}

gdi::MemorySurface ReadWords(gdi::HDC from, int64_t x, int64_t y, int32_t width, int32_t height) {
  // The negative height makes row 0 the top row.
  gdi::MemorySurface surface = gdi::MemorySurface::Create(width, -height, 32);
  if (!surface.ok()) throw Failure(FailureCode::kOutOfMemory);
  if (x <= INT32_MAX && y <= INT32_MAX) {
    gdi::BitBlt(surface.hdc(), 0, 0, width, height, from, static_cast<int32_t>(x),
                static_cast<int32_t>(y), gdi::SRCCOPY);
  }
  return surface;
}

void WriteWords(const gdi::MemorySurface& words, gdi::HDC dest, const Overlap& at) {
  gdi::BitBlt(dest, at.x, at.y, at.width, at.height, words.hdc(), 0, 0, gdi::SRCCOPY);
}

}  // namespace pictora::watermark
