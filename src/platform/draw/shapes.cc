// Brushes and Rectangle.
#include <algorithm>
#include <vector>

#include "platform/draw/convert.h"
#include "platform/draw/surface.h"
#include "platform/gdi.h"

namespace pictora::gdi {
using namespace draw;

HBRUSH CreateSolidBrush(COLORREF color) {
  return AddObject(std::make_shared<Brush>(color & 0xFFFFFF));
}

// The outline (the selected pen, 1 pixel) covers columns left and right - 1 and rows top
// and bottom - 1; the brush fills what lies between. Clipped to the bitmap.
BOOL Rectangle(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  std::optional<DcState> state = WritableContext(hdc);
  if (!state) return FALSE;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // Outline and fill together paint every pixel they span.
  const bool overwrite_all =
      CoversBitmap(*state->bitmap, left, top, int64_t{right} - left, int64_t{bottom} - top);
  std::optional<Surface> target = WriteSurfaceOf(std::move(*state), overwrite_all);
  if (!target) return FALSE;
  const PixelView& view = target->view;
  const Rect drawn = Rect{left, top, right, bottom}.Intersect(view.bounds());
  if (drawn.empty()) return TRUE;
  const int64_t x0 = drawn.left, x1 = drawn.right, y0 = drawn.top, y1 = drawn.bottom;
  uint8_t pen[4], brush[4];
  ColourToBgrx(target->state.pen_colour, pen);
  ColourToBgrx(target->state.brush_colour, brush);
  const auto w = static_cast<int32_t>(x1 - x0);
  std::vector<uint8_t> edge_row(4 * static_cast<size_t>(w)), inner_row(4 * static_cast<size_t>(w));
  for (int32_t i = 0; i < w; ++i) {
    int64_t x = x0 + i;
    std::copy_n(pen, 4, edge_row.data() + 4 * i);
    std::copy_n(x == left || x == int64_t{right} - 1 ? pen : brush, 4, inner_row.data() + 4 * i);
  }
  PixelWriter writer(view);
  for (int64_t y = y0; y < y1; ++y) {
    bool edge = y == top || y == int64_t{bottom} - 1;
    writer.Write(static_cast<int32_t>(x0), static_cast<int32_t>(y), w,
                 edge ? edge_row.data() : inner_row.data());
  }
  return TRUE;
}

}  // namespace pictora::gdi
