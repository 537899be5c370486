// Pixel conversion between formats, always through B, G, R bytes: rows are read into and
// written from B, G, R, X quadruples (X is the reserved byte of a 32-bit pixel, else 0).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/draw/nearest_colour.h"
#include "platform/draw/pixel_format.h"

namespace pictora::gdi::draw {

// The raw value of one pixel: its index, or its 16/24/32-bit word (B in the low byte).
uint32_t GetPixelValue(const ConstPixelView& view, int32_t x, int32_t y);
void SetPixelValue(const PixelView& view, int32_t x, int32_t y, uint32_t value);

// Reads `count` pixels starting at (x, y) as B, G, R, X quadruples.
void ReadBgrx(const ConstPixelView& view, int32_t x, int32_t y, int32_t count, uint8_t* out);

// Writes B, G, R, X quadruples into a view of any format; indexed formats take the nearest
// colour-table entry.
class PixelWriter {
 public:
  explicit PixelWriter(const PixelView& view);
  void Write(int32_t x, int32_t y, int32_t count, const uint8_t* bgrx);
  // The raw value (see GetPixelValue) that the colour becomes in this view's format.
  uint32_t Encode(uint8_t blue, uint8_t green, uint8_t red, uint8_t reserved);

 private:
  PixelView view_;
  std::optional<NearestColour> nearest_;
};

// Copies a w x h rectangle from (sx, sy) of `src` to (dx, dy) of `dst`, converting the
// format. Both rectangles must lie inside their views and must not share memory.
void CopyPixels(const ConstPixelView& src, int32_t sx, int32_t sy, const PixelView& dst, int32_t dx,
                int32_t dy, int32_t w, int32_t h);

// The part of a w x h transfer from (sx, sy) of `src` (null: an operation without a
// source) to (dx, dy) of `dst` whose pixels lie inside both views; empty when w or h <= 0.
struct ClippedTransfer {
  int32_t sx = 0, sy = 0, dx = 0, dy = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
};
ClippedTransfer ClipTransfer(const ConstPixelView* src, int32_t sx, int32_t sy,
                             const PixelView& dst, int32_t dx, int32_t dy, int32_t w, int32_t h);

}  // namespace pictora::gdi::draw
