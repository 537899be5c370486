// StretchBlt: the whole source rectangle resampled onto the destination rectangle.
//
// Clipping: the weights are those of the full rectangles; a destination pixel is written
// only where it lies inside the destination bitmap and every source pixel it draws from
// lies inside the source bitmap (else it keeps its value). A negative width or height
// mirrors as on the platform: the rectangle then runs from x + w + 1 to x. Modes other
// than HALFTONE take the nearest pixel (COLORONCOLOR). Raster operations other than
// SRCCOPY are not stretched (the call fails unless no stretching is asked for).
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/draw/convert.h"
#include "platform/draw/pending_transfers.h"
#include "platform/draw/stretch.h"
#include "platform/draw/surface.h"
#include "platform/gdi.h"

namespace pictora::gdi {
using namespace draw;

namespace {

// A bitmap-less buffer of B, G, R, X pixels, not cleared: whoever makes one writes all of it.
struct Scratch {
  std::unique_ptr<uint8_t[]> memory;
  PixelView view;
  Scratch(int32_t w, int32_t h)
      : memory(std::make_unique_for_overwrite<uint8_t[]>(4 * static_cast<size_t>(w) * h)) {
    view.top = memory.get();
    view.width = w;
    view.height = h;
    view.stride = 4 * static_cast<ptrdiff_t>(w);
    view.format = PixelFormat::kBgrx32;
  }
};

bool IsDirect(PixelFormat format) {
  return format == PixelFormat::kBgr24 || format == PixelFormat::kBgrx32;
}

bool Normalise(int32_t* origin, int32_t* extent) {  // true when the axis was negative
  if (*extent >= 0) return false;
  *origin = static_cast<int32_t>(int64_t{*origin} + *extent + 1);
  *extent = -*extent;
  return true;
}

}  // namespace

namespace draw {

// Resamples `from` (source rectangle s, already normalised) onto `to` (rectangle d,
// normalised), mirrored where asked.
void StretchView(const ConstPixelView& from, BlitRect s, bool same_bitmap, const PixelView& to,
                 BlitRect d, bool mirror_x, bool mirror_y, bool halftone) {
  // Only the targets inside the destination bitmap get weights.
  auto request = [](int32_t n, int32_t m, int32_t at, int32_t room, bool mirrored, int32_t origin,
                    int32_t limit) {
    AxisRequest r{n, m, 0, m, mirrored, origin, limit};
    r.begin = static_cast<int32_t>(std::clamp<int64_t>(-int64_t{at}, 0, m));
    r.end = static_cast<int32_t>(std::clamp<int64_t>(int64_t{room} - at, r.begin, m));
    return r;
  };
  // One to one, both rules take each target pixel from the source pixel at the same offset:
  // a copy with the format conversion, clipped as every stretch is. Formats of 24 and 32
  // bits only: they convert through B, G, R, X exactly as the resampler's scratch does.
  if (s.w == d.w && s.h == d.h && !mirror_x && !mirror_y && !same_bitmap && IsDirect(from.format) &&
      IsDirect(to.format)) {
    const ClippedTransfer t = ClipTransfer(&from, s.x, s.y, to, d.x, d.y, d.w, d.h);
    if (!t.empty()) CopyPixels(from, t.sx, t.sy, to, t.dx, t.dy, t.w, t.h);
    return;
  }
  AxisRequest rx = request(s.w, d.w, d.x, to.width, mirror_x, s.x, from.width);
  AxisRequest ry = request(s.h, d.h, d.y, to.height, mirror_y, s.y, from.height);
  // An exact 2:1 HALFTONE reduction of a source rectangle inside its 24-bit bitmap into
  // another 24-bit bitmap: every kept target averages its own 2 x 2 pixels, which is what
  // the halving tables would say, so they are not built (a capture strip by strip asks for
  // the same wide tables again and again).
  if (halftone && !mirror_x && !mirror_y && !same_bitmap && int64_t{s.w} == 2 * int64_t{d.w} &&
      int64_t{s.h} == 2 * int64_t{d.h} && s.x >= 0 && s.y >= 0 &&
      int64_t{s.x} + s.w <= from.width && int64_t{s.y} + s.h <= from.height &&
      from.format == PixelFormat::kBgr24 && to.format == PixelFormat::kBgr24) {
    ResampleHalving(from, s.x, s.y, rx.begin, rx.end, ry.begin, ry.end, to, d.x, d.y);
    return;
  }
  AxisWeights wx = halftone ? HalftoneWeights(rx) : NearestWeights(rx);
  AxisWeights wy = halftone ? HalftoneWeights(ry) : NearestWeights(ry);
  int32_t tx0, tx1, ty0, ty1;
  wx.Drawn(&tx0, &tx1);
  wy.Drawn(&ty0, &ty1);
  if (tx0 >= tx1 || ty0 >= ty1) return;

  // 24-bit pixels are resampled in place; everything else (and a source in the target's
  // own bitmap, which is copied first) as B, G, R, X.
  const PixelFormat kernel =
      !same_bitmap && from.format == PixelFormat::kBgr24 && to.format == PixelFormat::kBgr24
          ? PixelFormat::kBgr24
          : PixelFormat::kBgrx32;
  // The source pixels the kept targets read, when they must be converted or copied first.
  ConstPixelView src = from;
  int32_t sx = s.x, sy = s.y;
  std::optional<Scratch> source_copy;
  if (from.format != kernel || same_bitmap) {
    int32_t c0 = INT32_MAX, c1 = INT32_MIN, r0 = INT32_MAX, r1 = INT32_MIN;
    for (int32_t t : {tx0, tx1 - 1})
      c0 = std::min(c0, wx.first_of(t)), c1 = std::max(c1, wx.first_of(t) + wx.count(t));
    for (int32_t t : {ty0, ty1 - 1})
      r0 = std::min(r0, wy.first_of(t)), r1 = std::max(r1, wy.first_of(t) + wy.count(t));
    source_copy.emplace(c1 - c0, r1 - r0);
    CopyPixels(from, s.x + c0, s.y + r0, source_copy->view, 0, 0, c1 - c0, r1 - r0);
    src = source_copy->view;
    sx = -c0, sy = -r0;
  }
  if (to.format == kernel) {
    Resample(src, sx, sy, wx, wy, tx0, tx1, ty0, ty1, to, d.x, d.y);
    return;
  }
  Scratch out(tx1 - tx0, ty1 - ty0);
  Resample(src, sx, sy, wx, wy, tx0, tx1, ty0, ty1, out.view, -tx0, -ty0);
  CopyPixels(out.view, 0, 0, to, d.x + tx0, d.y + ty0, tx1 - tx0, ty1 - ty0);
}

}  // namespace draw

BOOL StretchBlt(HDC dst, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t xs,
                int32_t ys, int32_t ws, int32_t hs, uint32_t rop) {
  if (rop != SRCCOPY) {
    if (w == ws && h == hs && w >= 0 && h >= 0) return BitBlt(dst, x, y, w, h, src, xs, ys, rop);
    return FALSE;
  }
  std::optional<DcState> target_state = WritableContext(dst);
  if (!target_state) return FALSE;
  if (w == 0 || h == 0) return TRUE;
  if (ws == 0 || hs == 0 || w == INT32_MIN || h == INT32_MIN || ws == INT32_MIN || hs == INT32_MIN)
    return FALSE;
  const bool halftone = target_state->stretch_mode == HALFTONE;

  std::optional<DcState> from = ReadContext(src);
  if (!from || from->bitmap == nullptr) return FALSE;
  Bitmap& bitmap = *from->bitmap;
  BlitRect d{x, y, w, h}, s{xs, ys, ws, hs};
  bool flip_dx = Normalise(&d.x, &d.w), flip_dy = Normalise(&d.y, &d.h);
  bool flip_sx = Normalise(&s.x, &s.w), flip_sy = Normalise(&s.y, &s.h);
  const bool mirror_x = flip_dx != flip_sx, mirror_y = flip_dy != flip_sy;
  // Each target pixel draws only from the source rectangle, so one inside its bitmap
  // stretched over the whole target writes every target pixel.
  const bool overwrite_all = from->bitmap != target_state->bitmap &&
                             CoversBitmap(*target_state->bitmap, d.x, d.y, d.w, d.h) &&
                             InsideBitmap(bitmap, s.x, s.y, s.w, s.h);
  const auto locks = LockTransfer(*target_state, &*from);
  std::optional<Surface> target;
  const PendingStretch request{
      BlitRect{x, y, w, h}, BlitRect{xs, ys, ws, hs}, d, s, mirror_x, mirror_y, halftone,
      overwrite_all};
  switch (StretchFromPending(std::move(*target_state), bitmap, request, &target)) {
    case PendingOutcome::kDrawn:
      return TRUE;
    case PendingOutcome::kFailed:
      return FALSE;
    case PendingOutcome::kNotDrawn:
      break;
  }
  // The source as read above: the bitmap whose lock is held.
  std::optional<SourceSurface> source = ReadSurfaceOf(std::move(*from));
  if (!source) return FALSE;
  StretchView(source->view, s, source->state.bitmap == target->state.bitmap, target->view, d,
              mirror_x, mirror_y, halftone);
  return TRUE;
}

}  // namespace pictora::gdi
