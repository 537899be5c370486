// The canvas's bitmaps and text: a DIB's pixels painted through cairo onto their
// destination rectangle, and lines of text drawn by the drawing layer's text engine into
// the same pixels, placed by the metafile's alignment and kept inside the clip region.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/numeric.h"
#include "platform/picture/metafile_canvas.h"

namespace pictora::picture::metafile {
namespace {

cairo_operator_t OperatorOf(uint32_t rop) {
  switch (rop) {
    case gdi::SRCAND:
      return CAIRO_OPERATOR_MULTIPLY;
    case gdi::SRCPAINT:
      return CAIRO_OPERATOR_LIGHTEN;
    case gdi::SRCINVERT:
      return CAIRO_OPERATOR_DIFFERENCE;
    default:
      return CAIRO_OPERATOR_OVER;  // SRCCOPY and the rest: the pixels as they are
  }
}

// A font object of the drawing layer for the metafile's font at the surface's scale. It
// goes with this object, or (while a context still holds it) when that context lets go.
class SurfaceFont {
 public:
  SurfaceFont(const Font& font, double scale_x, double scale_y, double default_pixels) {
    gdi::LOGFONTA lf{};
    auto pixels = [](double v) {
      return static_cast<int32_t>(std::clamp(std::round(std::fabs(v)), 1.0, 65535.0));
    };
    if (font.height == 0) {
      lf.lfHeight = -pixels(default_pixels);
    } else {
      lf.lfHeight =
          font.height < 0 ? -pixels(font.height * scale_y) : pixels(font.height * scale_y);
    }
    lf.lfWidth = font.width == 0 ? 0 : pixels(font.width * scale_x);
    lf.lfEscapement = font.escapement;
    lf.lfWeight = font.weight;
    lf.lfItalic = font.italic ? 1 : 0;
    handle_ = gdi::CreateFontIndirectWithFaceA(&lf, font.face.c_str());
  }
  ~SurfaceFont() { gdi::DeleteObjectWhenUnselected(handle_); }
  SurfaceFont(const SurfaceFont&) = delete;
  SurfaceFont& operator=(const SurfaceFont&) = delete;
  gdi::HFONT handle() const { return handle_; }

 private:
  gdi::HFONT handle_ = 0;
};

Affine Inverse(const Affine& a) {
  const double det = a.m11 * a.m22 - a.m12 * a.m21;
  Affine r;
  r.m11 = a.m22 / det, r.m12 = -a.m12 / det, r.m21 = -a.m21 / det, r.m22 = a.m11 / det;
  r.dx = -(r.m11 * a.dx + r.m21 * a.dy);
  r.dy = -(r.m12 * a.dx + r.m22 * a.dy);
  return r;
}

}  // namespace

void Canvas::DrawBitmap(const Image& bitmap, double sx, double sy, double sw, double sh, Point dest,
                        Point size, uint32_t rop, double alpha) {
  if (in_path_ || sw == 0 || sh == 0 || size.x == 0 || size.y == 0) return;
  cairo_new_path(cr_);
  if (!Reachable({dest, {dest.x + size.x, dest.y + size.y}}) || !UseLogical()) return;
  RectPath(dest, {dest.x + size.x, dest.y + size.y});
  if (!SpendPath(0)) return;
  // Only the source rectangle's pixels are drawn from, so that filtering at its edges
  // takes nothing from outside it.
  const int32_t ix0 = static_cast<int32_t>(
      std::clamp(std::floor(std::min(sx, sx + sw)), 0.0, static_cast<double>(bitmap.width)));
  const int32_t iy0 = static_cast<int32_t>(
      std::clamp(std::floor(std::min(sy, sy + sh)), 0.0, static_cast<double>(bitmap.height)));
  const int32_t ix1 = static_cast<int32_t>(
      std::clamp(std::ceil(std::max(sx, sx + sw)), 0.0, static_cast<double>(bitmap.width)));
  const int32_t iy1 = static_cast<int32_t>(
      std::clamp(std::ceil(std::max(sy, sy + sh)), 0.0, static_cast<double>(bitmap.height)));
  if (ix1 <= ix0 || iy1 <= iy0) {
    cairo_new_path(cr_);
    return;
  }
  cairo_surface_t* image = ToCairoSurface(bitmap, ix0, iy0, ix1 - ix0, iy1 - iy0);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    cairo_new_path(cr_);
    ok_ = false;
    return;
  }
  cairo_save(cr_);
  cairo_clip(cr_);
  UseLogical();
  cairo_translate(cr_, dest.x, dest.y);
  cairo_scale(cr_, size.x / sw, size.y / sh);
  cairo_translate(cr_, -sx, -sy);
  cairo_set_source_surface(cr_, image, ix0, iy0);
  cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
  cairo_set_operator(cr_, OperatorOf(rop));
  cairo_paint_with_alpha(cr_, std::clamp(alpha, 0.0, 1.0));
  cairo_restore(cr_);
  cairo_surface_destroy(image);
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) ok_ = false;
}

void Canvas::Text(Point reference, const std::string& utf8, const Point* rect, bool opaque,
                  bool clip_to_rect) {
  if (in_path_) return;  // outlines of text in a path are not kept
  const Affine m = LogicalToSurface();
  if (!m.Invertible()) return;
  const bool update_position = (state_.text_align & 1) != 0;
  if (!Reachable({update_position ? state_.position : reference})) return;
  if (rect != nullptr && !Reachable(rect, 2)) rect = nullptr;
  const Point origin = m.Apply(update_position ? state_.position : reference);
  const double scale_x = std::hypot(m.m11, m.m12), scale_y = std::hypot(m.m21, m.m22);
  // The world's rotation turns the line as its escapement does (counter-clockwise on the
  // picture, where the world turns logical x towards y, downwards).
  Font turned = *state_.font;
  const Affine& world = state_.world;
  if (world.m12 != 0 && world.m11 * world.m22 - world.m12 * world.m21 > 0) {
    const double degrees = std::atan2(world.m12, world.m11) * 180 / std::numbers::pi;
    turned.escapement =
        static_cast<int32_t>(std::lround(std::remainder(turned.escapement - 10 * degrees, 3600.0)));
  }
  const SurfaceFont font(turned, scale_x, scale_y, 16 * std::fabs(target_.device_to_surface.m11));
  if (font.handle() == 0) return;
  gdi::TextExtent extent;
  gdi::SelectObject(target_.hdc, font.handle());
  if (!gdi::MeasureTextA(target_.hdc, utf8.data(), static_cast<int32_t>(utf8.size()), &extent))
    return;
  // Along the (turned) baseline, and down across it, on the surface.
  const double angle = turned.escapement / 10.0 * std::numbers::pi / 180;
  const Point along{std::cos(angle), -std::sin(angle)}, down{std::sin(angle), std::cos(angle)};
  const double cell = extent.ascent + extent.descent;
  double shift_along = 0, shift_down = 0;
  switch (state_.text_align & 6) {
    case 2:
      shift_along = -extent.advance;
      break;
    case 6:
      shift_along = -extent.advance / 2;
      break;
    default:
      break;
  }
  switch (state_.text_align & 24) {
    case 8:
      shift_down = -cell;
      break;
    case 24:
      shift_down = -extent.ascent;
      break;
    default:
      break;
  }
  const Point top_left{origin.x + shift_along * along.x + shift_down * down.x,
                       origin.y + shift_along * along.y + shift_down * down.y};
  if (update_position) {
    const Point end{origin.x + extent.advance * along.x, origin.y + extent.advance * along.y};
    state_.position = Inverse(m).Apply(end);
  }
  const Point corners[4] = {
      top_left,
      {top_left.x + extent.advance * along.x, top_left.y + extent.advance * along.y},
      {top_left.x + cell * down.x, top_left.y + cell * down.y},
      {top_left.x + extent.advance * along.x + cell * down.x,
       top_left.y + extent.advance * along.y + cell * down.y}};

  cairo_save(cr_);
  cairo_new_path(cr_);
  if (rect != nullptr && (opaque || clip_to_rect) && UseLogical()) {
    RectPath(rect[0], rect[1]);
    UseSurface();
    if (opaque && SpendPath(0)) {
      SetColour(cr_, state_.background_colour);
      cairo_fill_preserve(cr_);
    }
    if (clip_to_rect) cairo_clip(cr_);
    cairo_new_path(cr_);
  }
  UseSurface();
  if (state_.opaque_background && ok_) {
    cairo_move_to(cr_, corners[0].x, corners[0].y);
    cairo_line_to(cr_, corners[1].x, corners[1].y);
    cairo_line_to(cr_, corners[3].x, corners[3].y);
    cairo_line_to(cr_, corners[2].x, corners[2].y);
    cairo_close_path(cr_);
    SetColour(cr_, state_.background_colour);
    cairo_fill(cr_);
  }
  // The glyphs may reach past the cell (italics, accents): a margin of half a cell.
  double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (const Point& c : corners) {
    x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
  }
  const double margin = cell / 2 + 2;
  double c0, d0, c1, d1;
  cairo_clip_extents(cr_, &c0, &d0, &c1, &d1);
  const int32_t bx0 = static_cast<int32_t>(std::floor(std::max({x0 - margin, c0, 0.0})));
  const int32_t by0 = static_cast<int32_t>(std::floor(std::max({y0 - margin, d0, 0.0})));
  const int32_t bx1 = static_cast<int32_t>(
      std::ceil(std::min({x1 + margin, c1, static_cast<double>(target_.width)})));
  const int32_t by1 = static_cast<int32_t>(
      std::ceil(std::min({y1 + margin, d1, static_cast<double>(target_.height)})));
  if (ok_ && bx1 > bx0 && by1 > by0 && Spend(bx0, by0, bx1, by1)) {
    // The text engine draws into a copy of the pixels under the text, which cairo then puts
    // back through the clip region.
    const int32_t bw = bx1 - bx0, bh = by1 - by0;
    gdi::MemorySurface scratch = gdi::MemorySurface::Create(bw, -bh, 32);
    const gdi::PixelAccess access = scratch.Write();  // held while the text is drawn into it
    const pixels::PixelView& view = access.writable();
    if (!scratch.ok() || view.empty()) {
      ok_ = false;
    } else {
      cairo_surface_flush(target_.surface);
      const uint8_t* data = cairo_image_surface_get_data(target_.surface);
      const int stride = cairo_image_surface_get_stride(target_.surface);
      for (int32_t y = 0; y < bh; ++y) {
        std::memcpy(view.Row(y), data + static_cast<size_t>(by0 + y) * stride + size_t{4} * bx0,
                    size_t{4} * bw);
      }
      gdi::SelectObject(scratch.hdc(), font.handle());
      gdi::SetTextColor(scratch.hdc(), state_.text_colour);
      gdi::SetBkMode(scratch.hdc(), gdi::TRANSPARENT);
      gdi::TextOutA(scratch.hdc(), static_cast<int32_t>(std::lround(top_left.x - bx0)),
                    static_cast<int32_t>(std::lround(top_left.y - by0)), utf8.data(),
                    static_cast<int32_t>(utf8.size()));
      cairo_surface_t* text = cairo_image_surface_create_for_data(
          view.top, CAIRO_FORMAT_RGB24, bw, bh, static_cast<int>(view.stride));
      cairo_set_source_surface(cr_, text, bx0, by0);
      cairo_rectangle(cr_, bx0, by0, bw, bh);
      cairo_fill(cr_);
      cairo_surface_destroy(text);
    }
  }
  drew_ = true;
  cairo_restore(cr_);
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) ok_ = false;
}

}  // namespace pictora::picture::metafile
