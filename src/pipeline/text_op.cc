// Text on a picture through the text engine: the line's grey levels (fallback faces for
// characters the font lacks), placed by its inked box, blended in the text colour, with an
// optional soft shadow (the same levels, blurred and offset) beneath.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <tuple>

#include "pipeline/ops.h"
#include "pipeline/pixel_ops.h"
#include "platform/gdi.h"
#include "platform/text.h"

namespace pictora::pipeline {
namespace {

// The limit also keeps the size within int32_t for the cast in Rasterise.
constexpr int64_t kMaxTextSize = 16383;

// A line's levels trimmed to the pixels it inks, and the font's ascent.
struct InkedLine {
  text::Coverage ink;  // left, top: the box's offset from the reference point
  double ascent = 0;
};

// Draws the whole line, finds the bounds of its non-zero levels and copies just that box. A line
// without ink gives an empty box but still carries the ascent, which MeasureText needs.
InkedLine Rasterise(const std::string& line, const std::string& font, int64_t size, double angle) {
  if (size < 1 || size > kMaxTextSize)
    throw Error(ErrorKind::kValue, "the text size must be 1 to " + std::to_string(kMaxTextSize));
  // Has to precede the fmod below: the remainder of an infinity is NaN, which lround cannot turn
  // into a meaningful integer.
  if (!std::isfinite(angle)) throw Error(ErrorKind::kValue, "the angle must be a finite number");
  gdi::LOGFONTA lf{};
  // In GDI a negative height asks for the em height; a positive one would mean the cell height.
  lf.lfHeight = -static_cast<int32_t>(size);
  // Escapement counts tenths of a degree. Whole turns are removed first to keep the number small:
  // 725 leaves 5 and gives 50, and -90 gives -900.
  lf.lfEscapement = static_cast<int32_t>(std::lround(std::fmod(angle, 360.0) * 10));
  lf.lfWeight = 400;
  const gdi::HFONT handle = gdi::CreateFontIndirectWithFaceA(&lf, font.c_str());
  // Deletes the font on each way out, including the throw below.
  struct Release {
    gdi::HFONT h;
    ~Release() { gdi::DeleteObject(h); }
  } release{handle};
  InkedLine out;
  text::Coverage all;
  // Practically unbounded, but quartered so that the clip's own width and height still fit in
  // int32_t.
  const pixels::Rect clip{INT32_MIN / 4, INT32_MIN / 4, INT32_MAX / 4, INT32_MAX / 4};
  if (handle == 0 || !text::LineCoverage(handle, line, clip, &all) ||
      !text::FontAscent(handle, &out.ascent)) {
    throw Error(ErrorKind::kValue, "the text cannot be drawn in this font and size");
  }
  // The bounds start inverted and are half-open: a single inked pixel at (3, 5) gives left 3,
  // right 4, top 5, bottom 6, a box of 1 by 1.
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (int32_t y = 0; y < all.height; ++y) {
    for (int32_t x = 0; x < all.width; ++x) {
      if (all.levels[static_cast<size_t>(y) * all.width + x] == 0) continue;
      left = std::min(left, x), right = std::max(right, x + 1);
      top = std::min(top, y), bottom = std::max(bottom, y + 1);
    }
  }
  // Must return before the subtractions below, which would overflow on the untouched starting
  // values.
  if (right <= left) return out;  // nothing inked (spaces, or an empty line)
  text::Coverage& ink = out.ink;
  ink.left = all.left + left, ink.top = all.top + top;
  ink.width = right - left, ink.height = bottom - top;
  ink.levels.resize(static_cast<size_t>(ink.width) * ink.height);
  for (int32_t y = 0; y < ink.height; ++y) {
    std::memcpy(ink.levels.data() + static_cast<size_t>(y) * ink.width,
                all.levels.data() + static_cast<size_t>(y + top) * all.width + left,
                static_cast<size_t>(ink.width));
  }
  return out;
}

// The weight remains a percentage; BlendLevels divides by 100.
uint32_t OpacityWeight(int64_t opacity) {
  if (opacity < 0 || opacity > 100)
    throw Error(ErrorKind::kValue, "opacity is a percentage, 0 to 100");
  return static_cast<uint32_t>(opacity);
}

// Blends a plane of levels with its top-left at (x, y), clipped to the picture.
void BlendLevels(Pixels& p, const uint8_t* levels, int32_t w, int32_t h, int64_t x, int64_t y,
                 const Colour& colour, uint32_t opacity) {
  for (int32_t row = 0; row < h; ++row) {
    // Positions are 64-bit because the caller's x and y may lie far outside the picture; they are
    // narrowed after the range test.
    const int64_t py = y + row;
    if (py < 0 || py >= p.height) continue;
    uint8_t* line = p.Row(static_cast<int32_t>(py));
    for (int32_t col = 0; col < w; ++col) {
      const int64_t px = x + col;
      if (px < 0 || px >= p.width) continue;
      const uint32_t level = levels[static_cast<size_t>(row) * w + col];
      // The weight runs from 0 to 65025 (255 * 255), rounded to nearest: level 128 at 60 percent
      // gives 1958450 / 100 = 19584. The largest product, 6502500, fits in 32 bits.
      BlendPixel(line + px * p.channels, p.channels, colour, (level * 255u * opacity + 50) / 100);
    }
  }
}

}  // namespace

// Ascent and ink.top are measured from the same reference point, so their difference is the
// baseline within the box: an ascent of 22.3 and a top of 5 give 17.
TextBox MeasureText(const std::string& text, const std::string& font, int64_t size, double angle) {
  const InkedLine line = Rasterise(text, font, size, angle);
  TextBox box;
  box.width = line.ink.width, box.height = line.ink.height;
  box.baseline =
      static_cast<int32_t>(std::lround(line.ascent)) - (line.ink.empty() ? 0 : line.ink.top);
  return box;
}

// Options are checked before the empty-line return, so a bad opacity or margin is reported even
// for a blank text.
Image DrawText(const Image& image, const std::string& text, const TextOptions& o) {
  const InkedLine line = Rasterise(text, o.font, o.size, o.angle);
  const uint32_t opacity = OpacityWeight(o.opacity);
  // Called for its range check alone; the cast of the shadow's opacity further down relies on it.
  if (o.shadow) OpacityWeight(o.shadow->opacity);
  if (o.shadow && !(o.shadow->blur >= 0 && o.shadow->blur <= 1000))
    throw Error(ErrorKind::kValue, "the shadow's blur must be 0 to 1000 pixels");
  if (o.margin < 0) throw Error(ErrorKind::kValue, "the margin must be 0 or more");
  if (o.x.has_value() != o.y.has_value())
    throw Error(ErrorKind::kValue, "give both x and y, or neither");
  Pixels out = image.pixels();
  if (line.ink.empty()) return Image::FromPixels(std::move(out));
  const text::Coverage& ink = line.ink;
  int64_t x, y;
  // Testing x is enough, as the check above ensures that y is set with it.
  if (o.x) {
    x = *o.x, y = *o.y;
  } else {
    std::tie(x, y) = AnchoredAt(o.anchor, o.margin, out.width, out.height, ink.width, ink.height);
  }
  // Drawn first so that the text lies over its shadow.
  if (o.shadow) {
    const Shadow& s = *o.shadow;
    // Room for the blur to spread, three standard deviations on each side: blur 3.0 gives 9, so
    // the plane is 18 pixels wider and higher than the ink. Blur 0 adds nothing.
    const int32_t pad = static_cast<int32_t>(std::ceil(3 * s.blur));
    const int32_t w = ink.width + 2 * pad, h = ink.height + 2 * pad;
    // Comes before the allocation, which grows with the blur.
    CheckNewSize(w, h, 1);
    std::vector<uint8_t> plane(static_cast<size_t>(w) * h, 0);
    for (int32_t row = 0; row < ink.height; ++row) {
      std::memcpy(plane.data() + static_cast<size_t>(row + pad) * w + pad,
                  ink.levels.data() + static_cast<size_t>(row) * ink.width,
                  static_cast<size_t>(ink.width));
    }
    plane = GaussianBlurPlane(plane, w, h, s.blur);
    // Subtracting pad undoes the border: with x 100, dx 2 and pad 9 the plane starts at 93 and the
    // ink inside it at 102.
    BlendLevels(out, plane.data(), w, h, x + s.dx - pad, y + s.dy - pad, s.colour,
                static_cast<uint32_t>(s.opacity));
  }
  BlendLevels(out, ink.levels.data(), ink.width, ink.height, x, y, o.colour, opacity);
  return Image::FromPixels(std::move(out));
}

}  // namespace pictora::pipeline
