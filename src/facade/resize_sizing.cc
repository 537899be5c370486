/*
 * Turns a source size into output dimensions: two functions pick a rule by type around one shared
 * aspect ratio, and a third measures a turned picture, with results going back through checked
 * arithmetic or rounding.
 */
#include "facade/resize_sizing.h"

#include "base/numeric.h"

namespace pictora::facade {

float AspectRatio(int32_t width, int32_t height) { return ToSingle(CheckedDivide(width, height)); }

CanvasSize SpicCanvasSize(int32_t width, int32_t height, float w, float h, int32_t type) {
  // Computed before the switch, so a zero height fails for every type, even those that never use
  // the ratio.
  const double ratio = AspectRatio(width, height);
  const double dw = w;
  const double dh = h;
  switch (type) {
    case 0:
      return {RoundToInt32(dw), RoundToInt32(dh)};
    // The height follows from w itself, not from the rounded width.
    case 1:
      // For an 800x600 source and w = 100, 100 / 1.33333337 is just under 75 and rounds to 75.
      return {RoundToInt32(dw), RoundToInt32(CheckedDivide(dw, ratio))};
    case 2:
      return {RoundToInt32(ratio * dh), RoundToInt32(dh)};
    case 3:
      return {RoundToInt32(dw * width), RoundToInt32(dh * height)};
    default:
      return {0, 0};
  }
}

CanvasSize BinaryCanvasSize(int32_t width, int32_t height, int32_t w, int32_t h, int32_t type) {
  const double ratio = AspectRatio(width, height);
  switch (type) {
    case 0:
      return {w, h};
    case 1:
      return {w, RoundToInt32(CheckedDivide(w, ratio))};
    case 2:
      return {RoundToInt32(ratio * h), h};
    case 3:
      return {CheckedMul(width, w), CheckedMul(height, h)};
    default:
      return {0, 0};
  }
}

}  // namespace pictora::facade

#include <cmath>

namespace pictora::facade {

CanvasSize RotatedBounds(int32_t width, int32_t height, int32_t angle) {
  const double t = static_cast<double>(angle) * 3.1415926 / 180.0;
  const double c = std::cos(t);
  const double s = std::sin(t);
  const double w = width;
  const double h = height;
  // The absolute values keep both extents positive in every quadrant; 800x600 at 90 degrees gives
  // 600x800, the tiny cosine left by the shortened pi rounding away.
  return {RoundToInt32(std::fabs(w * c) + std::fabs(h * s)),
          RoundToInt32(std::fabs(w * s) + std::fabs(h * c))};
}

}  // namespace pictora::facade
