// The rotation mapping on plain pixel rows, placed on a framed canvas the way RotateDraw
// places its working square, so the geometry is checked without any drawing layer.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/numeric.h"
#include "facade/resize_sizing.h"
#include "facade/rotate_draw.h"

namespace pictora::facade {
namespace {

using Pixel = std::array<uint8_t, 3>;  // blue, green, red

// A 24-bit bottom-up picture addressed from the top, as a screen shows it.
struct Picture24 {
  Picture24(int32_t w, int32_t h) : width(w), height(h), stride(PaddedRowBytes(w, 24)),
                                    bytes(static_cast<size_t>(stride) * h) {}
  uint8_t* At(int32_t x, int32_t y) {
    return bytes.data() + static_cast<size_t>(stride) * (height - 1 - y) + 3 * x;
  }
  Pixel Get(int32_t x, int32_t y) { return {At(x, y)[0], At(x, y)[1], At(x, y)[2]}; }
  void Set(int32_t x, int32_t y, Pixel p) { std::copy(p.begin(), p.end(), At(x, y)); }
  pixels::PixelView view() {
    return pixels::PixelView::Of(At(0, 0), width, height, -static_cast<ptrdiff_t>(stride), pixels::PixelFormat::kBgr24);
  }

  int32_t width, height;
  uint32_t stride;
  std::vector<uint8_t> bytes;
};

// Distinct colours: blue carries the column, green the row.
Picture24 Numbered(int32_t w, int32_t h) {
  Picture24 p(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) p.Set(x, y, {uint8_t(10 + x), uint8_t(20 + y), 200});
  return p;
}

Pixel SourcePixel(int32_t column, int32_t row) {
  return {uint8_t(10 + column), uint8_t(20 + row), 200};
}

constexpr Pixel kBlack{0, 0, 0};

// The painted rotation canvas: black frame, `background` inside.
Picture24 FramedCanvas(int32_t w, int32_t h, Pixel background) {
  Picture24 p(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      p.Set(x, y, (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? kBlack : background);
  return p;
}

// RotateDraw's placement: the D x D square centred on the canvas centre is read from the
// canvas (zeros outside it), mapped, and written back where it overlaps the canvas.
void DrawRotated(Picture24& canvas, Picture24 source, double angle, KeyColour key) {
  const int32_t side = WorkingSquareSide(source.width, source.height);
  const int32_t ox = RoundToInt32(RoundToInt32(canvas.width / 2.0) - side / 2.0);
  const int32_t oy = RoundToInt32(RoundToInt32(canvas.height / 2.0) - side / 2.0);
  Picture24 square(side, side);
  auto inside = [&](int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < canvas.width && y < canvas.height;
  };
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x)
      if (inside(ox + x, oy + y)) square.Set(x, y, canvas.Get(ox + x, oy + y));
  RotateRows(source.view(), square.view(), angle, key);
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x)
      if (inside(ox + x, oy + y)) canvas.Set(ox + x, oy + y, square.Get(x, y));
}

constexpr Pixel kBackground{40, 50, 60};
constexpr KeyColour kKey{40, 50, 60, true};

TEST(RotateKernel, SquareSides) {
  EXPECT_EQ(WorkingSquareSide(6, 8), 12);
  EXPECT_EQ(WorkingSquareSide(4, 3), 7);
  EXPECT_EQ(WorkingSquareSide(800, 600), 1002);
}

TEST(RotateKernel, ZeroDegreesCopiesTheSourceOntoItsOwnSize) {
  Picture24 source = Numbered(6, 8);
  Picture24 canvas = FramedCanvas(6, 8, kBackground);
  DrawRotated(canvas, source, 0, kKey);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(canvas.Get(x, y), SourcePixel(x, y)) << x << "," << y;
}

TEST(RotateKernel, OddSquareShiftsByOneColumn) {
  Picture24 source = Numbered(4, 3);
  Picture24 canvas = FramedCanvas(4, 3, kBackground);
  DrawRotated(canvas, source, 0, kKey);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(canvas.Get(x, y), SourcePixel(x + 1, y)) << x << "," << y;
    EXPECT_EQ(canvas.Get(3, y), kBlack) << y;
  }
}

TEST(RotateKernel, QuarterTurnOnTheBoundingBox) {
  Picture24 source = Numbered(6, 8);
  Picture24 canvas = FramedCanvas(8, 6, kBackground);
  DrawRotated(canvas, source, 90, kKey);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 8; ++x)
      EXPECT_EQ(canvas.Get(x, y), SourcePixel(y + 1, 7 - x)) << x << "," << y;
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(canvas.Get(x, 5), kBlack) << x;
}

TEST(RotateKernel, QuarterTurnOnTheSourceSize) {
  Picture24 source = Numbered(6, 8);
  Picture24 canvas = FramedCanvas(6, 8, kBackground);
  DrawRotated(canvas, source, 90, kKey);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x)
      EXPECT_EQ(canvas.Get(x, y), SourcePixel(y, 6 - x)) << x << "," << y;
  for (int32_t x = 0; x < 6; ++x) {
    EXPECT_EQ(canvas.Get(x, 6), (x == 0 || x == 5) ? kBlack : kBackground) << x;
    EXPECT_EQ(canvas.Get(x, 7), kBlack) << x;
  }
}

TEST(RotateKernel, KeyColourIsSkippedOnlyWhenAsked) {
  for (bool skip : {true, false}) {
    Picture24 source = Numbered(6, 8);
    source.Set(0, 0, kBackground);  // lands on the frame
    source.Set(2, 3, kBackground);  // lands inside
    Picture24 canvas = FramedCanvas(6, 8, {1, 2, 3});
    DrawRotated(canvas, source, 0, {40, 50, 60, skip});
    EXPECT_EQ(canvas.Get(0, 0), skip ? kBlack : kBackground);
    EXPECT_EQ(canvas.Get(2, 3), (skip ? Pixel{1, 2, 3} : kBackground));
    EXPECT_EQ(canvas.Get(3, 3), SourcePixel(3, 3));
  }
}

}  // namespace
}  // namespace pictora::facade
