/*
 * Draws a block of grey levels onto a bitmap in one colour. BlendCoverage places the block, clips
 * it to the view once and hands each remaining row to one of two loops: one mixes 24- and 32-bit
 * pixels in place, the other converts pixel by pixel through a writer. Since the clipping is done
 * beforehand, neither loop checks bounds.
 */
#include "platform/text/glyph_blend.h"

#include <algorithm>

#include "base/numeric.h"
#include "platform/draw/convert.h"
#include "platform/draw/surface.h"

namespace pictora::text {
namespace {

using gdi::draw::PixelFormat;
using gdi::draw::PixelView;

// The weights add up to 255, so the sum is at most 65025. Level 128 with colour 200 over pixel 100
// gives 25600 + 12700 = 38300, which becomes 150.
inline uint8_t Mix(uint8_t level, uint8_t colour, uint8_t pixel) {
  return RoundedDivideBy255(static_cast<uint32_t>(level * colour + (255 - level) * pixel));
}

// 24- and 32-bit rows: the colour's B, G, R bytes straight into the pixels.
void BlendDirect(uint8_t* row, int32_t bytes_per_pixel, const uint8_t* levels, int32_t count,
                 const uint8_t bgr[3]) {
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t c = levels[i];
    if (c == 0) continue;
    uint8_t* p = row + static_cast<ptrdiff_t>(i) * bytes_per_pixel;
    // In a 32-bit pixel the fourth byte is left as it was.
    p[0] = Mix(c, bgr[0], p[0]);
    p[1] = Mix(c, bgr[1], p[1]);
    p[2] = Mix(c, bgr[2], p[2]);
  }
}

// Any other format: each covered pixel read as B, G, R, mixed and written back (an indexed
// format takes the nearest colour-table entry).
void BlendConverted(const PixelView& view, gdi::draw::PixelWriter& writer, int32_t x, int32_t y,
                    const uint8_t* levels, int32_t count, const uint8_t bgr[3]) {
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t c = levels[i];
    if (c == 0) continue;
    uint8_t pixel[4];
    gdi::draw::ReadBgrx(view, x + i, y, 1, pixel);
    for (int k = 0; k < 3; ++k) pixel[k] = Mix(c, bgr[k], pixel[k]);
    writer.Write(x + i, y, 1, pixel);
  }
}

}  // namespace

void BlendCoverage(const PixelView& view, const Coverage& coverage, int32_t x, int32_t y,
                   gdi::COLORREF colour) {
  if (coverage.empty()) return;
  // 64-bit sums, so a position near the int32_t limits cannot overflow before clipping.
  const int64_t left = int64_t{x} + coverage.left, top = int64_t{y} + coverage.top;
  const pixels::Rect drawn =
      pixels::Rect::Sized(left, top, coverage.width, coverage.height).Intersect(view.bounds());
  if (drawn.empty()) return;
  const int64_t x0 = drawn.left, x1 = drawn.right, y0 = drawn.top, y1 = drawn.bottom;
  uint8_t bgrx[4];
  gdi::draw::ColourToBgrx(colour, bgrx);
  const auto count = static_cast<int32_t>(x1 - x0);
  const bool direct = view.format == PixelFormat::kBgr24 || view.format == PixelFormat::kBgrx32;
  const int32_t bytes_per_pixel = view.format == PixelFormat::kBgr24 ? 3 : 4;
  std::optional<gdi::draw::PixelWriter> writer;
  if (!direct) writer.emplace(view);
  for (int64_t row = y0; row < y1; ++row) {
    // Skips the rows and columns clipped off the top and left. A block 10 wide at (-3, -2) starts
    // at level 2 x 10 + 3 = 23 for row 0.
    const uint8_t* levels = coverage.levels.data() +
                            static_cast<size_t>(row - top) * static_cast<size_t>(coverage.width) +
                            (x0 - left);
    if (direct) {
      BlendDirect(view.Row(static_cast<int32_t>(row)) + x0 * bytes_per_pixel, bytes_per_pixel,
                  levels, count, bgrx);
    } else {
      BlendConverted(view, *writer, static_cast<int32_t>(x0), static_cast<int32_t>(row), levels,
                     count, bgrx);
    }
  }
}

}  // namespace pictora::text
