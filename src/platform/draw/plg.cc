// PlgBlt: the source rectangle mapped onto the parallelogram whose upper-left,
// upper-right and lower-left corners are points[0], points[1] and points[2].
//
// Each destination pixel takes the source pixel under the inverse image of its centre
// (nearest pixel, no blending), computed exactly in integers. So a mirror or a quarter
// turn with corners on whole pixels maps every pixel centre onto a pixel centre: mirrored
// across, pixel (x, y) goes to (w - 1 - x, y); turned by corners (0, w), (0, 0), (h, w) it
// goes to (y, w - 1 - x). Pixels whose source lies outside the source bitmap keep their
// value. Masks are not supported (the call fails).
#include <algorithm>
#include <vector>

#include "platform/draw/convert.h"
#include "platform/draw/surface.h"
#include "platform/gdi.h"

namespace pictora::gdi {
using namespace draw;

namespace {

__extension__ typedef __int128 Wide;

// floor(a / b) for b != 0.
Wide FloorDivide(Wide a, Wide b) {
  Wide q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

BOOL PlgBlt(HDC dst, const POINT points[3], HDC src, int32_t x, int32_t y, int32_t w, int32_t h,
            HBITMAP mask, int32_t /*xm*/, int32_t /*ym*/) {
  if (points == nullptr || mask != 0 || w <= 0 || h <= 0) return FALSE;
  std::optional<DcState> target_state = WritableContext(dst);
  std::optional<DcState> source_state = ReadContext(src);
  if (!target_state || !source_state) return FALSE;
  const auto locks = LockTransfer(*target_state, &*source_state);
  std::optional<Surface> target = WriteSurfaceOf(std::move(*target_state), false);
  std::optional<SourceSurface> source = ReadSurfaceOf(std::move(*source_state));
  if (!target || !source) return FALSE;
  const Wide p0x = points[0].x, p0y = points[0].y;
  const Wide ax = Wide{points[1].x} - p0x, ay = Wide{points[1].y} - p0y;
  const Wide bx = Wide{points[2].x} - p0x, by = Wide{points[2].y} - p0y;
  const Wide det = ax * by - ay * bx;
  if (det == 0) return FALSE;

  // The part of the source rectangle inside the source bitmap, as B, G, R, X.
  const ConstPixelView& from = source->view;
  const Rect inside = Rect::Sized(x, y, w, h).Intersect(from.bounds());
  if (inside.empty()) return TRUE;
  const int64_t sx0 = inside.left, sy0 = inside.top, sx1 = inside.right, sy1 = inside.bottom;
  const auto cw = static_cast<int32_t>(sx1 - sx0), ch = static_cast<int32_t>(sy1 - sy0);
  std::vector<uint8_t> pixels(4 * static_cast<size_t>(cw) * ch);
  for (int32_t r = 0; r < ch; ++r) {
    ReadBgrx(from, static_cast<int32_t>(sx0), static_cast<int32_t>(sy0 + r), cw,
             pixels.data() + 4 * static_cast<size_t>(r) * cw);
  }

  // Destination rows and columns the parallelogram can reach.
  const PixelView& to = target->view;
  int64_t min_x = points[0].x, max_x = points[0].x, min_y = points[0].y, max_y = points[0].y;
  const int64_t corners[3][2] = {{points[1].x, points[1].y},
                                 {points[2].x, points[2].y},
                                 {int64_t{points[1].x} + points[2].x - points[0].x,
                                  int64_t{points[1].y} + points[2].y - points[0].y}};
  for (const auto& c : corners) {
    min_x = std::min(min_x, c[0]), max_x = std::max(max_x, c[0]);
    min_y = std::min(min_y, c[1]), max_y = std::max(max_y, c[1]);
  }
  const Rect reach = Rect{min_x, min_y, max_x + 1, max_y + 1}.Intersect(to.bounds());
  if (reach.empty()) return TRUE;
  const int64_t X0 = reach.left, X1 = reach.right, Y0 = reach.top, Y1 = reach.bottom;

  PixelWriter writer(to);
  std::vector<uint8_t> row(4 * static_cast<size_t>(X1 - X0));
  for (int64_t Y = Y0; Y < Y1; ++Y) {
    int64_t run_start = -1;
    auto flush = [&](int64_t end) {
      if (run_start < 0) return;
      writer.Write(static_cast<int32_t>(run_start), static_cast<int32_t>(Y),
                   static_cast<int32_t>(end - run_start), row.data() + 4 * (run_start - X0));
      run_start = -1;
    };
    for (int64_t X = X0; X < X1; ++X) {
      // Pixel centre relative to points[0], doubled to stay in integers.
      const Wide dx = 2 * Wide{X} + 1 - 2 * p0x, dy = 2 * Wide{Y} + 1 - 2 * p0y;
      const Wide u = FloorDivide((dx * by - dy * bx) * w, 2 * det);
      const Wide v = FloorDivide((ax * dy - ay * dx) * h, 2 * det);
      const Wide px = x + u, py = y + v;
      if (u < 0 || v < 0 || u >= w || v >= h || px < sx0 || py < sy0 || px >= sx1 || py >= sy1) {
        flush(X);
        continue;
      }
      const uint8_t* p =
          pixels.data() + 4 * (static_cast<size_t>(py - sy0) * cw + static_cast<size_t>(px - sx0));
      std::copy_n(p, 4, row.data() + 4 * (X - X0));
      if (run_start < 0) run_start = X;
    }
    flush(X1);
  }
  return TRUE;
}

}  // namespace pictora::gdi
