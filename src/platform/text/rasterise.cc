#include "platform/text/rasterise.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <limits>

namespace pictora::text {
namespace {

using pixels::Rect;

// FreeType's spans carry 16-bit columns, so a line is rasterised in tiles of at most this
// many columns, each with its outlines moved to start at column 0.
constexpr int32_t kTileColumns = 16384;
constexpr int32_t kClipMargin = 4;

// cos and sin of the escapement; exact for quarter turns, so an upright or quarter-turned
// line has no rounding in its placement.
struct Turn {
  double cos = 1, sin = 0;
};

Turn TurnFor(int32_t escapement) {
  int32_t e = escapement % 3600;
  if (e < 0) e += 3600;
  switch (e) {
    case 0:
      return {1, 0};
    case 900:
      return {0, 1};
    case 1800:
      return {-1, 0};
    case 2700:
      return {0, -1};
    default: {
      const double angle = e * (3.14159265358979323846 / 1800.0);
      return {std::cos(angle), std::sin(angle)};
    }
  }
}

// Text space: u along the baseline to the right, v down from the top of the cell, in
// pixels. Turned counter-clockwise (as the screen shows it, y down) about the reference
// point: x = u cos + v sin, y = -u sin + v cos.
struct ScreenPoint {
  double x, y;
};
ScreenPoint Turned(const Turn& t, double u, double v) {
  return {u * t.cos + v * t.sin, -u * t.sin + v * t.cos};
}

int64_t Fixed(double pixels) { return static_cast<int64_t>(std::nearbyint(pixels * 64.0)); }

// A placed outline: 26.6 points with y down (screen), and its pixel box.
struct PlacedOutline {
  std::vector<int64_t> x, y;
  const std::vector<char>* tags = nullptr;
  const std::vector<int16_t>* contour_ends = nullptr;
  bool even_odd = false;
  Rect box;
};

Rect PixelBox(const std::vector<int64_t>& x, const std::vector<int64_t>& y) {
  const auto [x0, x1] = std::minmax_element(x.begin(), x.end());
  const auto [y0, y1] = std::minmax_element(y.begin(), y.end());
  auto floor_px = [](int64_t v) {
    return static_cast<int32_t>(v >= 0 ? v / 64 : -((-v + 63) / 64));
  };
  auto ceil_px = [](int64_t v) {
    return static_cast<int32_t>(v >= 0 ? (v + 63) / 64 : -((-v) / 64));
  };
  return {floor_px(*x0), floor_px(*y0), ceil_px(*x1), ceil_px(*y1)};
}

Rect Unite(const Rect& a, const Rect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// The most a glyph of `face` at pen (x, y) can cover, from the face's box of all glyphs:
// glyphs wholly outside the clip are never loaded or rasterised.
Rect GlyphReach(const PlacedGlyph& g, const LineLayout& line, const Turn& t) {
  const FaceMetrics& m = g.face->metrics();
  const double sx = line.x_scale / 64.0 / m.units_per_em, sy = line.y_scale / 64.0 / m.units_per_em;
  const double u0 = static_cast<double>(g.x) / 64.0 + m.x_min * sx - 1,
               u1 = static_cast<double>(g.x) / 64.0 + m.x_max * sx + 1;
  const double v0 = line.ascent - (static_cast<double>(g.y) / 64.0 + m.y_max * sy) - 1,
               v1 = line.ascent - (static_cast<double>(g.y) / 64.0 + m.y_min * sy) + 1;
  double lo_x = std::numeric_limits<double>::max(), hi_x = -lo_x, lo_y = lo_x, hi_y = -lo_x;
  for (double u : {u0, u1}) {
    for (double v : {v0, v1}) {
      const ScreenPoint p = Turned(t, u, v);
      lo_x = std::min(lo_x, p.x), hi_x = std::max(hi_x, p.x), lo_y = std::min(lo_y, p.y),
      hi_y = std::max(hi_y, p.y);
    }
  }
  auto clamp = [](double v) { return static_cast<int32_t>(std::clamp(v, -2.0e9, 2.0e9)); };
  return {clamp(std::floor(lo_x)), clamp(std::floor(lo_y)), clamp(std::ceil(hi_x)),
          clamp(std::ceil(hi_y))};
}

bool Overlaps(const Rect& a, const Rect& b) { return !a.Intersect(b).empty(); }

PlacedOutline Place(const GlyphOutline& outline, const PlacedGlyph& g, const LineLayout& line,
                    const Turn& t) {
  const FaceMetrics& m = g.face->metrics();
  const double sx = line.x_scale / 64.0 / m.units_per_em, sy = line.y_scale / 64.0 / m.units_per_em;
  const double pen_u = static_cast<double>(g.x) / 64.0, pen_up = static_cast<double>(g.y) / 64.0;
  PlacedOutline placed;
  const size_t n = outline.x.size();
  placed.x.resize(n);
  placed.y.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const ScreenPoint p =
        Turned(t, pen_u + outline.x[i] * sx, line.ascent - (pen_up + outline.y[i] * sy));
    placed.x[i] = Fixed(p.x);
    placed.y[i] = Fixed(p.y);
  }
  placed.tags = &outline.tags;
  placed.contour_ends = &outline.contour_ends;
  placed.even_odd = outline.even_odd;
  placed.box = PixelBox(placed.x, placed.y);
  return placed;
}

struct Accumulator {
  Coverage* coverage;
  int32_t column_offset;  // the tile's first column, relative to the reference point
};

// FreeType's rows count upwards (y up); the outlines were given with y negated, so its
// row r is the screen row -r - 1.
void AddSpans(int y, int count, const FT_Span* spans, void* user) {
  auto* a = static_cast<Accumulator*>(user);
  Coverage& c = *a->coverage;
  const int64_t row = -static_cast<int64_t>(y) - 1 - c.top;
  if (row < 0 || row >= c.height) return;
  uint8_t* levels = c.levels.data() + row * c.width;
  for (int i = 0; i < count; ++i) {
    int64_t x0 = static_cast<int64_t>(spans[i].x) + a->column_offset - c.left;
    int64_t x1 = x0 + spans[i].len;
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, c.width);
    for (int64_t x = x0; x < x1; ++x) {
      // Glyphs that overlap add up, to full coverage at most.
      levels[x] = static_cast<uint8_t>(std::min(255, levels[x] + spans[i].coverage));
    }
  }
}

// Each glyph is rasterised whole (in tiles of kTileColumns), at a placement that depends
// on the glyph alone, so the levels of a pixel never depend on the clip: FreeType's levels
// can differ by one where a clip box or a translation cuts differently. Spans outside the
// coverage are dropped.
void Render(const PlacedOutline& p, Coverage* coverage) {
  const Rect area = p.box.Intersect(coverage->bounds());
  if (area.empty()) return;
  const size_t n = p.x.size();
  std::vector<FT_Vector> points(n);
  FT_Outline outline{};
  outline.n_points = static_cast<short>(n);
  outline.n_contours = static_cast<short>(p.contour_ends->size());
  outline.points = points.data();
  outline.tags = const_cast<char*>(p.tags->data());
  outline.contours = const_cast<short*>(p.contour_ends->data());
  outline.flags = p.even_odd ? FT_OUTLINE_EVEN_ODD_FILL : FT_OUTLINE_NONE;
  for (int64_t tile = p.box.left; tile < area.right; tile += kTileColumns) {
    const int64_t tile_end = std::min<int64_t>(p.box.right, tile + kTileColumns);
    if (tile_end <= area.left) continue;
    for (size_t i = 0; i < n; ++i) {
      points[i].x = static_cast<FT_Pos>(p.x[i] - tile * 64);
      points[i].y = static_cast<FT_Pos>(-p.y[i]);
    }
    Accumulator accumulator{coverage, static_cast<int32_t>(tile)};
    FT_Raster_Params params{};
    params.source = &outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = AddSpans;
    params.user = &accumulator;
    params.clip_box = {-kClipMargin, -static_cast<FT_Pos>(p.box.bottom) - kClipMargin,
                       static_cast<FT_Pos>(tile_end - tile) + kClipMargin,
                       -static_cast<FT_Pos>(p.box.top) + kClipMargin};
    FT_Outline_Render(SharedLibrary(), &outline, &params);
  }
}

Coverage Allocate(const Rect& box) {
  Coverage coverage;
  if (box.empty()) return coverage;
  // Inside the clip, whose edges are 32-bit.
  coverage.left = static_cast<int32_t>(box.left);
  coverage.top = static_cast<int32_t>(box.top);
  coverage.width = static_cast<int32_t>(box.width());
  coverage.height = static_cast<int32_t>(box.height());
  coverage.levels.assign(static_cast<size_t>(coverage.width) * static_cast<size_t>(coverage.height),
                         0);
  return coverage;
}

}  // namespace

Coverage RasteriseLine(const LineLayout& line, int32_t escapement, const Rect& clip) {
  const Turn turn = TurnFor(escapement);
  std::vector<std::shared_ptr<const GlyphOutline>> kept;
  std::vector<PlacedOutline> placed;
  Rect box;
  for (const PlacedGlyph& g : line.glyphs) {
    if (!Overlaps(GlyphReach(g, line, turn), clip)) continue;
    std::shared_ptr<const GlyphOutline> outline = g.face->Outline(g.glyph);
    if (outline == nullptr) continue;
    PlacedOutline p = Place(*outline, g, line, turn);
    if (!Overlaps(p.box, clip)) continue;
    box = Unite(box, p.box);
    placed.push_back(std::move(p));
    kept.push_back(std::move(outline));
  }
  Coverage coverage = Allocate(box.Intersect(clip));
  if (coverage.empty()) return Coverage{};
  for (const PlacedOutline& p : placed) Render(p, &coverage);
  return coverage;
}

Coverage RasteriseCell(const LineLayout& line, int32_t escapement, const Rect& clip) {
  const Turn turn = TurnFor(escapement);
  const double width = static_cast<double>(line.advance) / 64.0,
               height = line.ascent - line.descent;
  if (width <= 0 || height <= 0) return Coverage{};
  static const std::vector<char> tags(4, FT_CURVE_TAG_ON);
  static const std::vector<int16_t> ends{3};
  PlacedOutline cell;
  for (const auto& [u, v] : {std::pair{0.0, 0.0}, {width, 0.0}, {width, height}, {0.0, height}}) {
    const ScreenPoint p = Turned(turn, u, v);
    cell.x.push_back(Fixed(p.x));
    cell.y.push_back(Fixed(p.y));
  }
  cell.tags = &tags;
  cell.contour_ends = &ends;
  cell.box = PixelBox(cell.x, cell.y);
  Coverage coverage = Allocate(cell.box.Intersect(clip));
  if (coverage.empty()) return Coverage{};
  Render(cell, &coverage);
  return coverage;
}

}  // namespace pictora::text
