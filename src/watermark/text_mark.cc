#include "watermark/text_mark.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "base/failure.h"
#include "base/numeric.h"
#include "platform/text.h"
#include "watermark/rectangles.h"
#include "watermark/watermark.h"

namespace pictora::watermark {
namespace {

constexpr uint32_t kWhiteKey = 0x00FFFFFF;

int32_t FontUnits(int32_t setting, int32_t twips_per_pixel) {
  if (setting <= 0) return 0;
  return RoundToInt32(setting * -20.0 * 3.0 / twips_per_pixel);
}

// The longest prefix of at most `limit` bytes that ends at a UTF-8 character boundary.
size_t WholeCharacters(std::string_view name, size_t limit) {
  if (name.size() <= limit) return name.size();
  size_t end = limit;
  while (end > 0 && (static_cast<uint8_t>(name[end]) & 0xC0) == 0x80) --end;
  return end;
}

struct Point {
  int32_t x, y;
};

// Where the line is drawn: the text at (x, y), then every pass that changes anything.
std::vector<Point> DrawnAt(const TextMark& mark) {
  std::vector<Point> points{{mark.x, mark.y}};
  for (const ShadowPass& pass : mark.passes) {
    // Every pass's place must fit 32 bits, drawn or not, in the order it is summed: the
    // reference point plus the geometry's offset (dx + i, which fits: it is dx), then - i.
    const Point at{CheckedSub(CheckedAdd(mark.x, pass.dx + pass.number), pass.number),
                   CheckedSub(CheckedAdd(mark.y, pass.dy + pass.number), pass.number)};
    if (pass.weight != 0) points.push_back(at);
  }
  return points;
}

// The part of the line (relative to its reference point) that can land on a W x H canvas
// from any of `points`.
pixels::Rect ReachableLine(const std::vector<Point>& points, int32_t width, int32_t height) {
  int64_t min_x = INT64_MAX, max_x = INT64_MIN, min_y = INT64_MAX, max_y = INT64_MIN;
  for (Point p : points) {
    min_x = std::min<int64_t>(min_x, p.x), max_x = std::max<int64_t>(max_x, p.x);
    min_y = std::min<int64_t>(min_y, p.y), max_y = std::max<int64_t>(max_y, p.y);
  }
  return {SaturateToInt32(-max_x), SaturateToInt32(-max_y), SaturateToInt32(width - min_x),
          SaturateToInt32(height - min_y)};
}

// The canvas rectangle the line touches from any of `points`.
pixels::Rect TouchedCanvas(const text::Coverage& line, const std::vector<Point>& points,
                           int32_t width, int32_t height) {
  int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
  for (Point p : points) {
    left = std::min<int64_t>(left, int64_t{p.x} + line.left);
    top = std::min<int64_t>(top, int64_t{p.y} + line.top);
    right = std::max<int64_t>(right, int64_t{p.x} + line.left + line.width);
    bottom = std::max<int64_t>(bottom, int64_t{p.y} + line.top + line.height);
  }
  return pixels::Rect{left, top, right, bottom}.Intersect(pixels::Rect::Sized(0, 0, width, height));
}

gdi::MemorySurface Layer(int32_t width, int32_t height) {
  gdi::MemorySurface layer = gdi::MemorySurface::Create(width, height, 24);
  if (!layer.ok()) throw Failure(FailureCode::kOutOfMemory);
  return layer;
}

// The shadow layer: white, with the line drawn once in the shade colour. Every pass
// blends this same layer, at its own place and weight.
gdi::MemorySurface ShadowLayer(const text::Coverage& line, gdi::COLORREF shade_colour) {
  gdi::MemorySurface shadow = Layer(line.width, line.height);
  const gdi::HBRUSH white = gdi::CreateSolidBrush(0xFFFFFF);
  const gdi::HGDIOBJ previous = gdi::SelectObject(shadow.hdc(), white);
  // The outline in the default pen falls outside the layer: every pixel is white.
  gdi::Rectangle(shadow.hdc(), -1, -1, line.width + 1, line.height + 1);
  gdi::SelectObject(shadow.hdc(), previous);
  gdi::DeleteObject(white);
  gdi::SetTextColor(shadow.hdc(), shade_colour);
  gdi::SetBkMode(shadow.hdc(), gdi::TRANSPARENT);
  text::DrawCoverage(shadow.hdc(), line, -line.left, -line.top);
  return shadow;
}

}  // namespace

gdi::LOGFONTA TextMarkFont(int32_t height, int32_t width, int32_t rotate, int32_t twips_per_pixel,
                           std::string_view face_name) {
  gdi::LOGFONTA font{};
  font.lfHeight = FontUnits(height, twips_per_pixel);
  font.lfWidth = FontUnits(width, twips_per_pixel);
  font.lfEscapement = rotate > 0 ? CheckedMul(rotate, 10) : 0;
  font.lfCharSet = gdi::DEFAULT_CHARSET;
  const size_t kept = WholeCharacters(face_name, gdi::LF_FACESIZE - 1);
  std::memcpy(font.lfFaceName, face_name.data(), kept);
  return font;
}

ShadowGeometry ShadowGeometryOf(int32_t angle, int32_t distance, int32_t blur) {
  ShadowGeometry g;
  g.passes = CheckedAdd(blur, 1);
  const double theta = angle * 3.1415926 / 180;
  g.dx = RoundToInt32(distance * std::cos(theta) + g.passes);
  g.dy = RoundToInt32(distance * std::sin(theta) + g.passes);
  return g;
}

std::vector<ShadowPass> ShadowPasses(const ShadowGeometry& geometry, int32_t opacity) {
  std::vector<ShadowPass> passes;
  if (geometry.passes < 1) return passes;
  if (geometry.passes > INT16_MAX - 1) throw Failure(FailureCode::kOverflow);
  const int16_t step = RoundToInt16(100.0 / geometry.passes);
  passes.reserve(static_cast<size_t>(geometry.passes));
  for (int32_t i = 1; i <= geometry.passes; ++i) {
    const int16_t h =
        static_cast<int16_t>(RoundToRange(static_cast<double>(step) * i, INT16_MIN, INT16_MAX));
    const int16_t p = RoundToInt16(h * kOpacityToWeight);
    const auto weight = static_cast<uint8_t>(RoundToRange((opacity / 100.0) * p, 0, 255));
    passes.push_back({CheckedSub(geometry.dx, i), CheckedSub(geometry.dy, i), weight, i});
  }
  return passes;
}

namespace {

// The line as drawn on a width x height canvas, and the canvas rectangle it touches;
// nothing when it changes nothing.
struct PlacedLine {
  std::vector<Point> points;
  text::Coverage line;
  pixels::Rect touched;
};
std::optional<PlacedLine> PlaceLine(gdi::HFONT font, const TextMark& mark, int32_t width,
                                    int32_t height) {
  PlacedLine placed{DrawnAt(mark), {}, {}};
  // A text weight of 0 leaves the canvas as it is, whatever the layers hold.
  if (mark.text_weight == 0 || mark.text.empty()) return std::nullopt;
  if (!text::LineCoverage(font, mark.text, ReachableLine(placed.points, width, height),
                          &placed.line)) {
    throw Failure(FailureCode::kOverflow);
  }
  if (placed.line.empty()) return std::nullopt;
  // Outside this rectangle the text layer is a copy of the canvas, which blends into the
  // canvas as itself.
  placed.touched = TouchedCanvas(placed.line, placed.points, width, height);
  if (placed.touched.empty()) return std::nullopt;
  return placed;
}

}  // namespace

std::pair<int32_t, int32_t> TextMarkRows(int32_t width, int32_t height, gdi::HFONT font,
                                         const TextMark& mark) {
  const std::optional<PlacedLine> placed = PlaceLine(font, mark, width, height);
  if (!placed) return {0, 0};
  return {static_cast<int32_t>(placed->touched.top), static_cast<int32_t>(placed->touched.bottom)};
}

void DrawTextMark(gdi::HDC canvas, gdi::HFONT font, const TextMark& mark) {
  const gdi::BITMAP size = SelectedBitmap(canvas);
  const std::optional<PlacedLine> placed = PlaceLine(font, mark, size.bmWidth, size.bmHeight);
  if (!placed) return;
  const std::vector<Point>& points = placed->points;
  const text::Coverage& line = placed->line;
  const pixels::Rect& touched = placed->touched;
  // Inside the canvas: the edges fit 32 bits.
  const auto width = static_cast<int32_t>(touched.width()),
             height = static_cast<int32_t>(touched.height());
  const auto touched_left = static_cast<int32_t>(touched.left),
             touched_top = static_cast<int32_t>(touched.top);
  gdi::MemorySurface text_layer = Layer(width, height);
  gdi::BitBlt(text_layer.hdc(), 0, 0, width, height, canvas, touched_left, touched_top,
              gdi::SRCCOPY);
  if (points.size() > 1) {
    const gdi::MemorySurface shadow = ShadowLayer(line, mark.shade_colour);
    for (const ShadowPass& pass : mark.passes) {
      if (pass.weight == 0) continue;
      // Pass offsets were checked when the points were made.
      const int64_t x = int64_t{mark.x} + pass.dx + line.left - touched.left;
      const int64_t y = int64_t{mark.y} + pass.dy + line.top - touched.top;
      BlendHDC(text_layer.hdc(), SaturateToInt32(x), SaturateToInt32(y), line.width, line.height,
               shadow.hdc(), 0, 0, pass.weight, kWhiteKey);
    }
  }
  gdi::SetTextColor(text_layer.hdc(), mark.text_colour);
  gdi::SetBkMode(text_layer.hdc(), gdi::TRANSPARENT);
  text::DrawCoverage(text_layer.hdc(), line, SaturateToInt32(int64_t{mark.x} - touched.left),
                     SaturateToInt32(int64_t{mark.y} - touched.top));
  BlendHDC(canvas, touched_left, touched_top, width, height, text_layer.hdc(), 0, 0,
           mark.text_weight, kWhiteKey);
}

}  // namespace pictora::watermark
