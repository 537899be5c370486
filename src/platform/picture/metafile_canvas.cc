// The canvas's transforms, saved states, clipping, budget and the fill and stroke of a
// shape with the selected brush and pen.
#include "platform/picture/metafile_canvas.h"

#include <algorithm>
#include <cmath>

namespace pictora::picture::metafile {
namespace {

// Saved states a metafile may nest; deeper is no picture rather than unbounded memory.
constexpr size_t kMaxSavedStates = 1024;

// An infinity or NaN in a single coefficient is enough to refuse the whole transform.
bool Finite(const Affine& a) {
  return std::isfinite(a.m11) && std::isfinite(a.m12) && std::isfinite(a.m21) &&
         std::isfinite(a.m22) && std::isfinite(a.dx) && std::isfinite(a.dy);
}

// One 8 x 8 tile of a hatched brush: the hatch lines in the brush colour over the
// background colour (or over nothing, with a transparent background).
cairo_surface_t* HatchTile(uint32_t hatch, gdi::COLORREF colour, gdi::COLORREF background,
                           bool opaque) {
  // A tile whose creation failed is still returned. cairo passes the failure on to the pattern and
  // then to the context, where SetBrushSource sees it and returns false.
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) return tile;
  cairo_surface_flush(tile);
  // A COLORREF has red in its low byte, while cairo's ARGB32 word has blue there, so the two ends
  // swap: 0x000000FF (red) becomes 0xFFFF0000.
  auto argb = [](gdi::COLORREF c) {
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  };
  uint8_t* data = cairo_image_surface_get_data(tile);
  const int stride = cairo_image_surface_get_stride(tile);
  for (int y = 0; y < 8; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < 8; ++x) {
      // The straight lines run through row 3 and column 3. The diagonals go corner to corner, so
      // they carry on unbroken into the neighbouring tile when the pattern repeats.
      const bool h = y == 3, v = x == 3, f = x == y, b = x == 7 - y;
      bool on = false;
      switch (hatch) {
        case 0:
          on = h;
          break;
        case 1:
          on = v;
          break;
        case 2:
          on = f;
          break;
        case 3:
          on = b;
          break;
        case 4:
          on = h || v;
          break;
        // Both diagonals, and also what a hatch number above 5 gets.
        default:
          on = f || b;
          break;
      }
      // cairo expects premultiplied colour. With alpha 0xFF the components stay as they are, and a
      // clear pixel has to be 0 throughout.
      row[x] = on ? argb(colour) : opaque ? argb(background) : 0;
    }
  }
  cairo_surface_mark_dirty(tile);
  return tile;
}

}  // namespace

// Red is the low byte and blue the third: 0x0000FF sets (1, 0, 0).
void SetColour(cairo_t* cr, gdi::COLORREF c) {
  cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                       ((c >> 16) & 0xFF) / 255.0);
}

cairo_surface_t* ToCairoSurface(const Image& image) {
  return ToCairoSurface(image, 0, 0, image.width, image.height);
}

// Copies the w x h rectangle whose first pixel is (x0, y0). It must lie within the image, since
// the rows are read by plain offset. The caller owns the surface returned, which may be one in an
// error status.
cairo_surface_t* ToCairoSurface(const Image& image, int32_t x0, int32_t y0, int32_t w, int32_t h) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
  cairo_surface_flush(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* in = image.Row(y0 + y) + size_t{3} * x0;
    uint8_t* out = data + static_cast<size_t>(y) * stride;
    for (int32_t x = 0; x < w; ++x, in += 3, out += 4) {
      // Three bytes in, four out: RGB24 keeps each pixel in a 32-bit word whose low byte is blue,
      // so on a little-endian machine B,G,R go over in order. The fourth byte is unused by cairo.
      out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 0xFF;
    }
  }
  // Pixels written behind cairo's back must be announced, or it may go on using what it cached of
  // the surface.
  cairo_surface_mark_dirty(surface);
  return surface;
}

// The composition that applies `f` first and this transform second. Order matters: a scale by 2
// after a shift of 5 gives dx = 2 * 5 = 10, while the shift after the scale gives 5.
Affine Affine::After(const Affine& f) const {
  Affine r;
  r.m11 = m11 * f.m11 + m21 * f.m12;
  r.m12 = m12 * f.m11 + m22 * f.m12;
  r.m21 = m11 * f.m21 + m21 * f.m22;
  r.m22 = m12 * f.m21 + m22 * f.m22;
  r.dx = m11 * f.dx + m21 * f.dy + dx;
  r.dy = m12 * f.dx + m22 * f.dy + dy;
  return r;
}

// The threshold refuses near-singular transforms as well as singular ones: a scale of 1e-7 both
// ways has a determinant of 1e-14. cairo would put its context into a lasting error on a matrix it
// cannot invert.
bool Affine::Invertible() const {
  const double det = m11 * m22 - m12 * m21;
  return Finite(*this) && std::isfinite(det) && std::fabs(det) > 1e-12;
}

Canvas::Canvas(const Target& target) : target_(target) {
  cr_ = cairo_create(target.surface);
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) ok_ = false;
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GOOD);
  // A default pen, brush and font are in place from the start, because Finish dereferences the
  // selected pen and brush without a null test.
  auto pen = std::make_shared<Pen>();
  state_.pen = pen;
  auto brush = std::make_shared<Brush>();
  state_.brush = brush;
  state_.font = std::make_shared<Font>();
}

Canvas::~Canvas() { cairo_destroy(cr_); }

// An unknown mode leaves the current one in force.
void Canvas::SetMapMode(int32_t mode) {
  if (mode < kMapText || mode > kMapAnisotropic) return;
  state_.map_mode = mode;
}

// Extents are kept only in the modes that use them, and never zero (the platform refuses).
void Canvas::SetWindowExt(Point p) {
  // PageToDevice divides by the window extent, so a zero must not get in. The mapping mode has to
  // be set first: extents that arrive in another mode are dropped, not remembered.
  if (p.x == 0 || p.y == 0) return;
  if (state_.map_mode == kMapIsotropic || state_.map_mode == kMapAnisotropic) state_.window_ext = p;
}

void Canvas::SetViewportExt(Point p) {
  // A zero here would make a page scale of 0, and with it a transform UseLogical refuses.
  if (p.x == 0 || p.y == 0) return;
  if (state_.map_mode == kMapIsotropic || state_.map_mode == kMapAnisotropic)
    state_.viewport_ext = p;
}

void Canvas::SetWorldTransform(const Affine& world) {
  if (world.Invertible()) state_.world = world;
}

// Mode 1 resets to the identity, 2 applies `x` before the present transform, 3 applies it after,
// and 4 replaces the transform. Other modes change nothing.
void Canvas::ModifyWorldTransform(const Affine& x, uint32_t mode) {
  Affine next = state_.world;
  switch (mode) {
    case 1:
      next = Affine();
      break;
    case 2:
      next = state_.world.After(x);
      break;
    case 3:
      next = x.After(state_.world);
      break;
    case 4:
      next = x;
      break;
    default:
      return;
  }
  // The product is tested, not just `x`: two scales of 1e-4 each pass alone (determinant 1e-8),
  // but together they give 1e-16 and are refused, leaving the old transform.
  if (next.Invertible()) state_.world = next;
}

Affine Canvas::PageToDevice() const {
  double sx = 1, sy = 1;
  const State& s = state_;
  // The modes with a physical unit have y pointing up, hence the minus sign. At 96 dots per inch,
  // 254 units of 0.1 mm make 25.4 mm, or 96 device pixels.
  auto fixed = [&](double mm_per_unit) {
    sx = mm_per_unit * target_.device_per_mm_x;
    sy = -mm_per_unit * target_.device_per_mm_y;
  };
  switch (s.map_mode) {
    case kMapLoMetric:
      fixed(0.1);
      break;
    case kMapHiMetric:
      fixed(0.01);
      break;
    case kMapLoEnglish:
      fixed(0.254);
      break;
    case kMapHiEnglish:
      fixed(0.0254);
      break;
    case kMapTwips:
      fixed(25.4 / 1440);
      break;
    case kMapIsotropic:
    case kMapAnisotropic:
      sx = s.viewport_ext.x / s.window_ext.x;
      sy = s.viewport_ext.y / s.window_ext.y;
      if (s.map_mode == kMapIsotropic) {
        // Both axes take the smaller magnitude but keep their own direction: scales of 2 and -3
        // become 2 and -2.
        const double m = std::min(std::fabs(sx), std::fabs(sy));
        sx = std::copysign(m, sx), sy = std::copysign(m, sy);
      }
      break;
    default:
      break;
  }
  Affine a;
  a.m11 = sx, a.m22 = sy;
  // Places the window origin on the viewport origin. With a window origin of 100, a scale of 2 and
  // a viewport origin of 10, dx is -190, and x = 100 lands on 200 - 190 = 10.
  a.dx = s.viewport_org.x - s.window_org.x * sx;
  a.dy = s.viewport_org.y - s.window_org.y * sy;
  return a;
}

// Read from right to left: a point goes through the world transform, then the page mapping, then
// from device to surface.
Affine Canvas::LogicalToSurface() const {
  return target_.device_to_surface.After(PageToDevice()).After(state_.world);
}

bool Canvas::Reachable(const Point* points, size_t count) const {
  // cairo holds path coordinates in 24.8 fixed point, which ends near 2^23. Stopping at 2^22
  // surface pixels (4194304) leaves room for pens and offsets.
  constexpr double kReach = 1 << 22;
  const Affine m = LogicalToSurface();
  for (size_t i = 0; i < count; ++i) {
    const Point q = m.Apply(points[i]);
    // Written as a negated "within reach", so that a NaN, which fails every comparison, is refused
    // too.
    if (!(std::fabs(q.x) <= kReach && std::fabs(q.y) <= kReach)) return false;
  }
  return true;
}

bool Canvas::Reachable(std::initializer_list<Point> points) const {
  return Reachable(points.begin(), points.size());
}

bool Canvas::Reachable(const std::vector<Point>& points) const {
  return Reachable(points.data(), points.size());
}

// Makes cairo take path coordinates in logical units. cairo transforms points as they are added,
// so a path built here stays put when UseSurface later changes the matrix. On false the matrix is
// unchanged and the caller must not build its path.
bool Canvas::UseLogical() {
  const Affine a = LogicalToSurface();
  if (!a.Invertible()) return false;
  cairo_matrix_t m;
  cairo_matrix_init(&m, a.m11, a.m12, a.m21, a.m22, a.dx, a.dy);
  cairo_set_matrix(cr_, &m);
  return true;
}

void Canvas::UseSurface() { cairo_identity_matrix(cr_); }

// Takes a box in surface pixels and charges the part inside both clip and surface. cairo reports
// clip extents in the current user space, so the identity matrix must be set. Going over the
// budget clears ok_.
bool Canvas::Spend(double x0, double y0, double x1, double y1) {
  double c0, d0, c1, d1;
  cairo_clip_extents(cr_, &c0, &d0, &c1, &d1);
  x0 = std::max({x0, c0, 0.0}), y0 = std::max({y0, d0, 0.0});
  x1 = std::min({x1, c1, static_cast<double>(target_.width)});
  y1 = std::min({y1, d1, static_cast<double>(target_.height)});
  drew_ = true;
  // A box wholly clipped away costs nothing, yet it has already counted as drawing through drew_.
  if (!(x1 > x0 && y1 > y0)) return true;
  // Partly covered pixels count whole: a box 10.5 wide and 4 high costs 11 * 4 = 44. The box was
  // cut to the surface above, so the product stays bounded by its size.
  const uint64_t area = static_cast<uint64_t>(std::ceil(x1 - x0) * std::ceil(y1 - y0));
  spent_ += area;
  if (spent_ > target_.pixel_budget) {
    ok_ = false;
    return false;
  }
  return true;
}

// `pad` widens the box because cairo's path extents leave out the line width. On refusal the path
// is dropped, so that it cannot join the next shape.
bool Canvas::SpendPath(double pad) {
  UseSurface();
  double x0, y0, x1, y1;
  cairo_path_extents(cr_, &x0, &y0, &x1, &y1);
  if (Spend(x0 - pad, y0 - pad, x1 + pad, y1 + pad)) return true;
  cairo_new_path(cr_);
  return false;
}

bool Canvas::SpendPixels(uint64_t pixels) {
  // Capping the charge at one more than the budget still overspends it, but a huge count cannot
  // wrap the sum round to a small one.
  spent_ += std::min<uint64_t>(pixels, target_.pixel_budget + 1);
  if (spent_ > target_.pixel_budget) ok_ = false;
  return ok_;
}

double Canvas::PenPixels(const Pen& pen) const {
  if (pen.cosmetic || pen.width <= 0) return 1.0;
  const Affine a = LogicalToSurface();
  // The square root of the determinant is the mean scale of the two axes: with scales of 2 and 8
  // it is 4, so a pen 3 units wide is drawn 12 pixels wide.
  const double scale = std::sqrt(std::fabs(a.m11 * a.m22 - a.m12 * a.m21));
  return std::max(1.0, pen.width * scale);
}

// Sets line width, caps, joins, dashes and colour, all in surface pixels, so the matrix must be
// the identity when the stroke is made. False means that the pen draws nothing.
bool Canvas::SetPenStroke(const Pen& pen) {
  // The style packs three choices: the dash kind in the low four bits, the cap under 0xF00 and the
  // join under 0xF000.
  const uint32_t style = pen.style & 0xF;
  if (style == 5) return false;  // PS_NULL
  const double width = PenPixels(pen);
  cairo_set_line_width(cr_, width);
  const bool geometric = !pen.cosmetic;
  switch (pen.style & 0xF00) {
    case 0x100:
      cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
      break;
    case 0x200:
      cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
      break;
    default:
      cairo_set_line_cap(cr_, geometric ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
      break;
  }
  switch (pen.style & 0xF000) {
    case 0x1000:
      cairo_set_line_join(cr_, CAIRO_LINE_JOIN_BEVEL);
      break;
    case 0x2000:
      cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
      break;
    default:
      cairo_set_line_join(cr_, geometric ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
      break;
  }
  cairo_set_miter_limit(cr_, std::clamp(state_.miter_limit, 1.0, 100.0));
  // Dashes: a cosmetic pen's in pixels, a geometric pen's in pen widths.
  static const std::vector<double> kDash{18, 6}, kDot{3, 3}, kDashDot{9, 6, 3, 6},
      kDashDotDot{9, 3, 3, 3, 3, 3}, kGeoDash{3, 1}, kGeoDot{1, 1}, kGeoDashDot{3, 1, 1, 1},
      kGeoDashDotDot{3, 1, 1, 1, 1, 1};
  const std::vector<double>* dashes = nullptr;
  switch (style) {
    case 1:
      dashes = geometric ? &kGeoDash : &kDash;
      break;
    case 2:
      dashes = geometric ? &kGeoDot : &kDot;
      break;
    case 3:
      dashes = geometric ? &kGeoDashDot : &kDashDot;
      break;
    case 4:
      dashes = geometric ? &kGeoDashDotDot : &kDashDotDot;
      break;
    case 7:
      // A custom pen without dash lengths draws a solid line.
      dashes = pen.dashes.empty() ? nullptr : &pen.dashes;
      break;
    default:
      break;
  }
  if (dashes != nullptr) {
    std::vector<double> scaled;
    double total = 0;
    for (double d : *dashes) {
      // A geometric dash of {3, 1} with a pen 4 pixels wide becomes 12 on, 4 off, while a cosmetic
      // {18, 6} stays as it is. cairo accepts neither a negative length nor an array of zeros, and
      // either would leave the context in error.
      scaled.push_back(std::max(0.0, geometric || style == 7 ? d * width : d));
      total += scaled.back();
    }
    if (total > 0) cairo_set_dash(cr_, scaled.data(), static_cast<int>(scaled.size()), 0);
  } else {
    // The context remembers the last pen's dashes, so a solid pen has to switch them off.
    cairo_set_dash(cr_, nullptr, 0, 0);
  }
  SetColour(cr_, pen.colour);
  return true;
}

bool Canvas::SetBrushSource(const Brush& brush) {
  if (brush.kind == Brush::Kind::kNull) return false;
  if (brush.kind == Brush::Kind::kSolid) {
    SetColour(cr_, brush.colour);
    return true;
  }
  cairo_surface_t* tile =
      brush.kind == Brush::Kind::kHatched
          ? HatchTile(brush.hatch, brush.colour, state_.background_colour, state_.opaque_background)
          : ToCairoSurface(*brush.pattern);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
  // The pattern holds its own reference to the tile, so this one can go at once.
  cairo_surface_destroy(tile);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  // The tile is in device pixels: as large on the surface as a device pixel is.
  const double scale = std::fabs(target_.device_to_surface.m11);
  // A pattern matrix leads from the surface back to the tile, hence the inverse: at a scale of 2
  // it holds 0.5, and an 8-pixel tile covers 16 surface pixels.
  if (scale > 1e-6) {
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, 1 / scale, 1 / scale);
    cairo_pattern_set_matrix(pattern, &m);
  }
  cairo_set_source(cr_, pattern);
  cairo_pattern_destroy(pattern);
  return cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
}

// Draws the current path and consumes it. While a path is being recorded it returns at once,
// leaving the shape's outline in cairo's path for later use. The fill comes first so that the
// outline lies on top.
void Canvas::Finish(bool fill, bool stroke) {
  if (in_path_) return;
  UseSurface();
  const Pen& pen = *state_.pen;
  const Brush& brush = *state_.brush;
  const bool fills = fill && brush.kind != Brush::Kind::kNull;
  const bool strokes = stroke && (pen.style & 0xF) != 5;
  // A mitred corner can reach out by half the pen width times the miter limit: 4 pixels at a limit
  // of 10 gives 20, plus 1 for antialiasing. The budget is charged before anything is painted.
  if (!SpendPath(strokes ? PenPixels(pen) * std::max(2.0, state_.miter_limit) / 2 + 1 : 1)) return;
  if (fills && SetBrushSource(brush)) {
    cairo_set_fill_rule(cr_, state_.winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    // The path is preserved because the stroke still needs it.
    cairo_fill_preserve(cr_);
  }
  if (strokes && SetPenStroke(pen)) {
    // A line one pixel wide lies on the pixels of its coordinates, as the platform draws
    // it, rather than across two half-covered rows.
    if (PenPixels(pen) < 1.5) {
      // The copied path is added again under a half-pixel shift, so a line at y = 10 runs along
      // 10.5 and covers row 10 alone. Changing the matrix by itself would not move points already
      // in the path.
      cairo_path_t* path = cairo_copy_path(cr_);
      cairo_new_path(cr_);
      cairo_translate(cr_, 0.5, 0.5);
      cairo_append_path(cr_, path);
      cairo_path_destroy(path);
      UseSurface();
    }
    cairo_stroke_preserve(cr_);
  }
  cairo_new_path(cr_);
  // A cairo error stays with the context, so this one test also catches failures from the steps
  // before it.
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) ok_ = false;
}

void Canvas::SaveDc() {
  if (saved_.size() >= kMaxSavedStates) {
    ok_ = false;
    return;
  }
  // saved_ and cairo's own stack must grow and shrink together: cairo's holds the clip, saved_ the
  // rest of the state.
  saved_.push_back(state_);
  cairo_save(cr_);
}

void Canvas::RestoreDc(int32_t which) {
  const int64_t depth = static_cast<int64_t>(saved_.size());
  // A negative number counts back from the newest state, a positive one names a state from 1 up.
  // With 5 saved, -2 pops 2, and 2 pops 5 - 2 + 1 = 4. The negation is done in 64 bits because the
  // lowest int32_t has no positive counterpart.
  const int64_t pops = which < 0 ? -int64_t{which} : depth - which + 1;
  // A request for a state that does not exist is ignored whole, with nothing popped.
  if (which == 0 || pops <= 0 || pops > depth) return;
  for (int64_t i = 0; i < pops; ++i) {
    state_ = saved_.back();
    saved_.pop_back();
    cairo_restore(cr_);
  }
}

// Clipping. The clip is cairo's, so that it is saved and restored with the states. Each
// clip costs the pixels of its box (the whole surface for a difference), as a fill would:
// the clip mask is made over them.
void Canvas::ApplyClip(ClipMode mode, bool even_odd) {
  UseSurface();
  double x0, y0, x1, y1;
  cairo_path_extents(cr_, &x0, &y0, &x1, &y1);
  if (mode == ClipMode::kDiff) x0 = y0 = 0, x1 = target_.width, y1 = target_.height;
  if (!SpendPixels(
          static_cast<uint64_t>(std::ceil(std::clamp(x1 - x0, 0.0, double(target_.width))) *
                                std::ceil(std::clamp(y1 - y0, 0.0, double(target_.height)))))) {
    cairo_new_path(cr_);
    return;
  }
  switch (mode) {
    case ClipMode::kCopy:
      // cairo can only narrow a clip, so replacing one means opening it to the whole surface and
      // then intersecting with the path.
      cairo_reset_clip(cr_);
      [[fallthrough]];
    case ClipMode::kAnd:
      cairo_set_fill_rule(cr_, even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      cairo_clip(cr_);
      break;
    case ClipMode::kDiff:
      // An outer rectangle round the surface turns the path inside out: under the even-odd rule, a
      // point inside both is crossed twice and falls out of the clip. It is given in surface
      // pixels, hence UseSurface above.
      cairo_rectangle(cr_, -1, -1, target_.width + 2.0, target_.height + 2.0);
      cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
      cairo_clip(cr_);
      break;
    // Other modes leave the clip alone. SelectClipRegion turns kOr and kXor into a kCopy of a
    // combined path before it calls here.
    default:
      cairo_new_path(cr_);
      break;
  }
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) ok_ = false;
}

void Canvas::IntersectClipRect(Point a, Point b) {
  cairo_new_path(cr_);
  // Corners out of reach or a transform that cannot be used leave the clip as it was.
  if (!Reachable({a, b}) || !UseLogical()) return;
  RectPath(a, b);
  ApplyClip(ClipMode::kAnd, false);
}

void Canvas::ExcludeClipRect(Point a, Point b) {
  cairo_new_path(cr_);
  if (!Reachable({a, b}) || !UseLogical()) return;
  RectPath(a, b);
  ApplyClip(ClipMode::kDiff, true);
}

// Adds the rectangles to the current path without clearing it, which SelectClipRegion relies on to
// combine them with the old clip. They are in logical units or, without `logical`, in device units
// that skip the world and page transforms. All are checked before the first is added.
bool Canvas::RegionPath(const Region& rects, bool logical) {
  for (const auto& r : rects) {
    const Point corners[2] = {{double(r[0]), double(r[1])}, {double(r[2]), double(r[3])}};
    if (logical && !Reachable(corners, 2)) return false;
    for (const Point& c : corners) {
      const Point q = target_.device_to_surface.Apply(c);
      if (!logical && !(std::fabs(q.x) <= (1 << 22) && std::fabs(q.y) <= (1 << 22))) return false;
    }
  }
  if (logical) {
    if (!UseLogical()) return false;
  } else {
    const Affine& d = target_.device_to_surface;
    cairo_matrix_t m;
    cairo_matrix_init(&m, d.m11, d.m12, d.m21, d.m22, d.dx, d.dy);
    cairo_set_matrix(cr_, &m);
  }
  for (const auto& r : rects) {
    // Every rectangle wound the same way, so that their union is what a winding fill takes.
    const double l = std::min(r[0], r[2]), t = std::min(r[1], r[3]);
    // Corners may come in either order: (30, 10) and (10, 40) give a rectangle at (10, 10), 20
    // wide and 30 high. Subtracting as doubles avoids integer overflow for corners far apart.
    cairo_rectangle(cr_, l, t, std::abs(static_cast<double>(r[2]) - r[0]),
                    std::abs(static_cast<double>(r[3]) - r[1]));
  }
  return true;
}

void Canvas::FillRegion(const Region& rects, std::shared_ptr<const Brush> brush, bool logical) {
  if (in_path_) return;
  cairo_new_path(cr_);
  if (!RegionPath(rects, logical)) return;
  // Finish paints with the selected brush and fill rule, so both are swapped for this one call and
  // put back after it. A null `brush` means the selected one.
  std::shared_ptr<const Brush> selected = state_.brush;
  if (brush != nullptr) state_.brush = std::move(brush);
  const bool winding = state_.winding;
  state_.winding = true;  // the rectangles' union
  Finish(true, false);
  state_.winding = winding;
  state_.brush = std::move(selected);
}

void Canvas::SelectClipRegion(const Region* rects, ClipMode mode, bool logical) {
  cairo_new_path(cr_);
  if (rects == nullptr) {
    // No region with kCopy means no clip at all; with another mode it changes nothing.
    if (mode == ClipMode::kCopy) cairo_reset_clip(cr_);
    return;
  }
  if (mode == ClipMode::kOr || mode == ClipMode::kXor) {
    // The union (or difference) of the clip as it stands, where it is a set of rectangles,
    // and the region's rectangles.
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr_);
    // cairo reports an error when the clip is not made of whole rectangles, and the clip then
    // stays as it is.
    if (list->status != CAIRO_STATUS_SUCCESS) {
      cairo_rectangle_list_destroy(list);
      return;
    }
    UseSurface();
    for (int i = 0; i < list->num_rectangles; ++i) {
      const cairo_rectangle_t& r = list->rectangles[i];
      cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
    }
    cairo_rectangle_list_destroy(list);
    // The old clip is already part of the path, so kCopy may discard it. For kXor the even-odd
    // rule drops the areas that both cover.
    if (RegionPath(*rects, logical)) ApplyClip(ClipMode::kCopy, mode == ClipMode::kXor);
    return;
  }
  if (RegionPath(*rects, logical)) ApplyClip(mode, mode == ClipMode::kDiff);
}

void Canvas::SelectClipPath(ClipMode mode) {
  // Ends the recording and turns the path gathered since it began into a clip, under the fill rule
  // now selected.
  in_path_ = false;
  ApplyClip(mode, !state_.winding);
  cairo_new_path(cr_);
}

}  // namespace pictora::picture::metafile
