// The device context a metafile's records are played on: mapping modes and the window,
// viewport and world transforms, the selected pen, brush and font, clipping, paths and the
// saved states, drawn with cairo (antialiased) into a 32-bit surface that the drawing
// layer's text calls draw into as well, so shapes, bitmaps and text land in record order.
//
// The canvas also keeps the playback's budget: every drawing call adds the pixels of its
// bounding box (clipped to the surface and the clip region), and once they pass the cap the
// playback ends as failed; so a small file cannot make the player fill gigapixels.
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/picture/image.h"

namespace pictora::picture::metafile {

struct Point {
  double x = 0, y = 0;
};

// An affine transform: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy (the layout of
// the platform's XFORM).
struct Affine {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  Point Apply(Point p) const { return {m11 * p.x + m21 * p.y + dx, m12 * p.x + m22 * p.y + dy}; }
  // this after `first`.
  Affine After(const Affine& first) const;
  bool Invertible() const;
};

struct Pen {
  uint32_t style = 0;  // PS_* style, end cap, join and type bits
  double width = 0;    // logical units; 0 is one device pixel
  bool cosmetic = true;
  gdi::COLORREF colour = 0;
  std::vector<double> dashes;  // a user style, in pen widths
};

struct Brush {
  enum class Kind { kSolid, kNull, kHatched, kPattern } kind = Kind::kSolid;
  gdi::COLORREF colour = 0xFFFFFF;
  uint32_t hatch = 0;
  std::shared_ptr<const Image> pattern;  // kPattern: the DIB's pixels
  // A monochrome pattern takes the text colour for its set bits and the background colour
  // for the others, as the platform draws such a brush.
  bool monochrome = false;
};

struct Font {
  int32_t height = 0, width = 0, escapement = 0, weight = 0;
  bool italic = false;
  std::string face;  // UTF-8
};

enum MapMode : int32_t {
  kMapText = 1,
  kMapLoMetric,
  kMapHiMetric,
  kMapLoEnglish,
  kMapHiEnglish,
  kMapTwips,
  kMapIsotropic,
  kMapAnisotropic
};

enum class ArcKind { kArc, kChord, kPie, kArcTo };
enum class ClipMode { kAnd = 1, kOr, kXor, kDiff, kCopy };

// What the player draws into: the surface's size and how the picture's device space lands
// on it.
struct Target {
  cairo_surface_t* surface = nullptr;  // RGB24 over the memory of `hdc`'s bitmap
  gdi::HDC hdc = 0;
  int32_t width = 0, height = 0;
  Affine device_to_surface;
  // Device pixels per millimetre of the fixed mapping modes.
  double device_per_mm_x = 96 / 25.4, device_per_mm_y = 96 / 25.4;
  uint64_t pixel_budget = 0;
};

// Sets the source colour of `cr` to a colour value 0x00BBGGRR.
void SetColour(cairo_t* cr, gdi::COLORREF colour);

// An RGB24 cairo surface with a copy of the picture's pixels, or of the w x h of them
// from (x, y) (check its status).
cairo_surface_t* ToCairoSurface(const Image& image);
cairo_surface_t* ToCairoSurface(const Image& image, int32_t x, int32_t y, int32_t w, int32_t h);

class Canvas {
 public:
  explicit Canvas(const Target& target);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // False once the playback has to end: over budget, nested too deep, out of memory.
  bool ok() const { return ok_; }
  void Fail() { ok_ = false; }
  // Whether any record has drawn anything (a metafile that draws nothing is no picture).
  bool drew() const { return drew_; }
  // Counts pixels a record costs besides what it fills (a DIB's own); false, and the
  // playback fails, once the budget is spent.
  bool SpendPixels(uint64_t pixels);

  // Transforms.
  void SetMapMode(int32_t mode);
  void SetWindowOrg(Point p) { state_.window_org = p; }
  void SetWindowExt(Point p);
  void SetViewportOrg(Point p) { state_.viewport_org = p; }
  void SetViewportExt(Point p);
  Point window_org() const { return state_.window_org; }
  Point window_ext() const { return state_.window_ext; }
  Point viewport_org() const { return state_.viewport_org; }
  Point viewport_ext() const { return state_.viewport_ext; }
  void SetWorldTransform(const Affine& world);
  // 1: identity, 2: left-multiply, 3: right-multiply, 4: set.
  void ModifyWorldTransform(const Affine& world, uint32_t mode);

  // Attributes.
  void SelectPen(std::shared_ptr<const Pen> pen) { state_.pen = std::move(pen); }
  void SelectBrush(std::shared_ptr<const Brush> brush) { state_.brush = std::move(brush); }
  void SelectFont(std::shared_ptr<const Font> font) { state_.font = std::move(font); }
  void SetTextColour(gdi::COLORREF c) { state_.text_colour = c & 0xFFFFFF; }
  void SetBackgroundColour(gdi::COLORREF c) { state_.background_colour = c & 0xFFFFFF; }
  void SetBackgroundMode(int32_t mode) { state_.opaque_background = mode == gdi::OPAQUE; }
  void SetFillMode(int32_t mode) { state_.winding = mode == 2; }
  void SetTextAlign(uint32_t align) { state_.text_align = align; }
  void SetArcDirection(int32_t direction) { state_.clockwise = direction == 2; }
  void SetMiterLimit(double limit) { state_.miter_limit = limit; }

  // Drawing, in logical coordinates. Inside a path bracket each adds to the path instead.
  void MoveTo(Point p);
  void LineTo(Point p);
  Point position() const { return state_.position; }
  void Polyline(const std::vector<Point>& points, bool from_position);
  void PolyBezier(const std::vector<Point>& points, bool from_position);
  // Each entry a closed polygon, all filled together with the fill mode.
  void PolyPolygon(const std::vector<std::vector<Point>>& polygons);
  void PolyPolyline(const std::vector<std::vector<Point>>& lines);
  void Rectangle(Point a, Point b);
  void RoundRect(Point a, Point b, Point corner);
  void Ellipse(Point a, Point b);
  void Arc(ArcKind kind, Point a, Point b, Point start, Point end);
  void AngleArc(Point centre, double radius, double start_degrees, double sweep_degrees);
  void SetPixel(Point p, gdi::COLORREF colour);
  // A rectangle filled by the brush, or black, white or inverted by the raster operation.
  void PatBlt(Point a, Point b, uint32_t rop);

  // Paths.
  void BeginPath();
  void EndPath() { in_path_ = false; }
  void AbortPath();
  void CloseFigure();
  void FillPath(bool fill, bool stroke);
  void SelectClipPath(ClipMode mode);

  // Clipping: rectangles in logical coordinates, regions in device pixels.
  void IntersectClipRect(Point a, Point b);
  void ExcludeClipRect(Point a, Point b);
  // A region's rectangles (left, top, right, bottom each; device pixels for an EMF, logical
  // units for a WMF), or none for the default region.
  using Region = std::vector<std::array<int32_t, 4>>;
  void SelectClipRegion(const Region* rects, ClipMode mode, bool logical = false);
  // The region filled with `brush` (the selected brush when null), with no outline.
  void FillRegion(const Region& rects, std::shared_ptr<const Brush> brush, bool logical);

  // Bitmaps: the source rectangle of `bitmap` onto the destination rectangle (logical
  // coordinates); `rop` SRCCOPY draws the pixels, the few others the player knows combine
  // them as the platform would at full strength.
  void DrawBitmap(const Image& bitmap, double sx, double sy, double sw, double sh, Point dest,
                  Point dest_size, uint32_t rop, double alpha = 1);

  // Gradients between vertices (logical, with colours 0 to 1): rectangles from an upper-left
  // to a lower-right vertex shaded across (or down, `vertical`), or triangles shaded
  // between their corners.
  struct Vertex {
    Point at;
    double red = 0, green = 0, blue = 0;
  };
  void GradientRects(const std::vector<Vertex>& vertices,
                     const std::vector<std::array<uint32_t, 2>>& rects, bool vertical);
  void GradientTriangles(const std::vector<Vertex>& vertices,
                         const std::vector<std::array<uint32_t, 3>>& triangles);

  // Text at the reference point (logical), with the selected font and alignment. `rect`
  // (two corners, logical, or null) is filled with the background colour first when
  // `opaque`, and clips the text when `clip_to_rect`. The background mode OPAQUE fills the
  // character cell.
  void Text(Point reference, const std::string& utf8, const Point* rect, bool opaque,
            bool clip_to_rect);

  // Saved states: depth beyond the limit ends the playback.
  void SaveDc();
  void RestoreDc(int32_t which);

 private:
  struct State {
    int32_t map_mode = kMapText;
    Point window_org, window_ext{1, 1}, viewport_org, viewport_ext{1, 1};
    Affine world;
    std::shared_ptr<const Pen> pen;
    std::shared_ptr<const Brush> brush;
    std::shared_ptr<const Font> font;
    gdi::COLORREF text_colour = 0, background_colour = 0xFFFFFF;
    bool opaque_background = true;
    bool winding = false;
    bool clockwise = false;
    uint32_t text_align = 0;
    double miter_limit = 10;
    Point position;
  };

  Affine PageToDevice() const;
  Affine LogicalToSurface() const;
  // Whether logical points land within a few million pixels of the surface, inside the
  // range of cairo's fixed-point coordinates (past it cairo's stroker can crash); a shape
  // reaching further is not drawn.
  bool Reachable(std::initializer_list<Point> points) const;
  bool Reachable(const std::vector<Point>& points) const;
  bool Reachable(const Point* points, size_t count) const;
  // Sets cairo's matrix for building a path in logical coordinates.
  bool UseLogical();
  void UseSurface();
  // Fills and strokes the current path as a shape record does (brush, then pen), counting
  // its pixels; a path bracket keeps the path instead.
  void Finish(bool fill, bool stroke);
  bool SetBrushSource(const Brush& brush);
  bool SetPenStroke(const Pen& pen);
  double PenPixels(const Pen& pen) const;
  // Adds the pixels of a bounding box in surface pixels (clipped); false when the budget is
  // spent (and the playback fails).
  bool Spend(double x0, double y0, double x1, double y1);
  // The same for the current path's box (in surface pixels) grown by `pad`; the path is
  // dropped when the budget is spent.
  bool SpendPath(double pad);
  void ArcPath(Point a, Point b, Point start, Point end, bool connect);
  void EllipsePath(Point a, Point b);
  void RectPath(Point a, Point b);
  // The region's rectangles as the current path; false when the mapping cannot place them.
  bool RegionPath(const Region& rects, bool logical);
  void ApplyClip(ClipMode mode, bool even_odd);

  Target target_;
  cairo_t* cr_ = nullptr;
  State state_;
  std::vector<State> saved_;
  bool in_path_ = false;
  bool ok_ = true;
  bool drew_ = false;
  uint64_t spent_ = 0;
};

}  // namespace pictora::picture::metafile
