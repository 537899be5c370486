// The rotation mapping on plain pixel rows, placed on a framed canvas the way RotateDraw
// places its working square, so the geometry is checked without any drawing layer.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "base/numeric.h"
#include "facade/resize_sizing.h"
#include "facade/rotate_draw.h"
#include "platform/gdi.h"
#include "support/vector_targets.h"

namespace pictora::facade {
namespace {

using Pixel = std::array<uint8_t, 3>;  // blue, green, red

// A 24-bit bottom-up picture addressed from the top, as a screen shows it.
struct Picture24 {
  Picture24(int32_t w, int32_t h)
      : width(w),
        height(h),
        stride(PaddedRowBytes(w, 24)),
        bytes(static_cast<size_t>(stride) * h) {}
  uint8_t* At(int32_t x, int32_t y) {
    return bytes.data() + static_cast<size_t>(stride) * (height - 1 - y) + 3 * x;
  }
  Pixel Get(int32_t x, int32_t y) { return {At(x, y)[0], At(x, y)[1], At(x, y)[2]}; }
  void Set(int32_t x, int32_t y, Pixel p) { std::copy(p.begin(), p.end(), At(x, y)); }
  pixels::PixelView view() {
    return pixels::PixelView::Of(At(0, 0), width, height, -static_cast<ptrdiff_t>(stride),
                                 pixels::PixelFormat::kBgr24);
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
    for (int32_t x = 0; x < 3; ++x)
      EXPECT_EQ(canvas.Get(x, y), SourcePixel(x + 1, y)) << x << "," << y;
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

// The mapping as first written: one pixel at a time, every term made per pixel.
void PlainRotate(const Picture24& source, Picture24& square, double angle, KeyColour key) {
  const double theta = angle * 0.0174532925199433;
  const double cs = std::cos(theta), sn = std::sin(theta);
  const double half_side = square.width / 2.0, half_w = source.width / 2.0,
               half_h = source.height / 2.0;
  for (int32_t i = 0; i < square.height; ++i) {
    const double v = i - half_side;
    for (int32_t j = 0; j < square.width; ++j) {
      const double u = j - half_side;
      const double xf = std::floor(((u * cs + half_w) - v * sn) + 0.5);
      const double yf = std::floor(((u * sn + half_h) + v * cs) + 0.5);
      if (!(xf >= 0 && xf < source.width && yf >= 0 && yf < source.height)) continue;
      const uint8_t* in = source.bytes.data() + size_t(source.stride) * size_t(yf) + 3 * size_t(xf);
      if (key.skip && in[0] == key.blue && in[1] == key.green && in[2] == key.red) continue;
      std::copy_n(in, 3, square.bytes.data() + size_t(square.stride) * i + 3 * size_t(j));
    }
  }
}

// RotateWindow, scalar and vectorised on every vector target, over the whole square and
// over a window of it, chooses the same source pixel as the plain loop for every pixel.
void ExpectSameAsThePlainLoop(Picture24& source, double angle, std::mt19937& random) {
  const int32_t side = WorkingSquareSide(source.width, source.height);
  Picture24 want(side, side);
  for (uint8_t& b : want.bytes) b = uint8_t(random());
  const Picture24 before = want;
  PlainRotate(source, want, angle, kKey);
  auto check = [&](const RotateKernels& kernels, const char* name) {
    SCOPED_TRACE(name);
    Picture24 whole = before;
    RotateWindow(source.view(), {whole.view(), 0, 0, side}, angle, kKey, kernels);
    ASSERT_EQ(whole.bytes, want.bytes);
    // A window: columns [x0, x0 + pw) and rows [y0, y0 + ph) from the top, in a picture of its
    // own.
    const int32_t x0 = int32_t(random() % side), pw = 1 + int32_t(random() % (side - x0));
    const int32_t y0 = int32_t(random() % side), ph = 1 + int32_t(random() % (side - y0));
    Picture24 part(pw, ph);
    Picture24 original = before;
    for (int32_t y = 0; y < ph; ++y)
      for (int32_t x = 0; x < pw; ++x) part.Set(x, y, original.Get(x0 + x, y0 + y));
    RotateWindow(source.view(), {part.view(), x0, y0, side}, angle, kKey, kernels);
    for (int32_t y = 0; y < ph; ++y)
      for (int32_t x = 0; x < pw; ++x)
        ASSERT_EQ(part.Get(x, y), want.Get(x0 + x, y0 + y)) << x << "," << y;
  };
  check(ScalarRotateKernels(), "scalar");
  ForEachVectorTarget([&](const char* target) { check(VectorRotateKernels(), target); });
}

// Random bytes, with about one pixel in five of exactly the key colour.
Picture24 RandomSource(int32_t w, int32_t h, std::mt19937& random) {
  Picture24 source(w, h);
  for (uint8_t& b : source.bytes) b = uint8_t(random() % 4 == 0 ? 40 + random() % 3 : random());
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (random() % 5 == 0) source.Set(x, y, kBackground);
  return source;
}

TEST(RotateKernel, EqualsThePlainLoopAtEveryAngle) {
  std::mt19937 random(12);
  std::vector<double> angles = {0, 1, 30, 45, 89, 90, 91, 180, 270, 359, -90, 719, 0.5, 1e-9};
  for (int k = 0; k < 12; ++k)
    angles.push_back(std::uniform_real_distribution<double>(-720, 720)(random));
  for (double angle : angles) {
    const int32_t w = 1 + int32_t(random() % 600), h = 1 + int32_t(random() % 400);
    SCOPED_TRACE(::testing::Message() << angle << " degrees, " << w << "x" << h);
    Picture24 source = RandomSource(w, h, random);
    ExpectSameAsThePlainLoop(source, angle, random);
  }
}

// Quarter turns take a transpose of their own; the cosine and sine of 90 degrees' multiples
// are not exactly 0 and 1 in doubles, and where their residue decides a pixel the turn
// still picks what the plain loop picks.
TEST(RotateKernel, QuarterTurnsEqualThePlainLoop) {
  std::mt19937 random(26);
  const struct {
    int32_t w, h;
  } sizes[] = {{1, 1}, {7, 4}, {6, 9}, {2, 1}, {1, 3}, {301, 200}, {200, 301}, {640, 3}};
  for (const auto& size : sizes) {
    Picture24 source = RandomSource(size.w, size.h, random);
    for (int32_t angle = -720; angle <= 720; angle += 90) {
      SCOPED_TRACE(::testing::Message() << angle << " degrees, " << size.w << "x" << size.h);
      ExpectSameAsThePlainLoop(source, angle, random);
    }
  }
}

// A DIB section selected into a memory context.
struct Section {
  Section(int32_t w, int32_t h, uint16_t bits)
      : width(w), height(h), stride(PaddedRowBytes(w, bits)) {
    gdi::BITMAPINFO256 info{};
    info.bmiHeader = {40, w, h, 1, bits, gdi::BI_RGB, 0, 0, 0, 0, 0};
    void* p = nullptr;
    bitmap = gdi::CreateDIBSection(0, info.info(), gdi::DIB_RGB_COLORS, &p, 0, 0);
    data = static_cast<uint8_t*>(p);
    dc = gdi::CreateCompatibleDC(0);
    previous = gdi::SelectObject(dc, bitmap);
  }
  ~Section() {
    gdi::SelectObject(dc, previous);
    gdi::DeleteObject(bitmap);
    gdi::DeleteDC(dc);
  }
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;
  uint8_t* At(int32_t x, int32_t y) const {  // y from the top
    return data + size_t(stride) * (height - 1 - y) + (stride / width >= 4 ? 4 : 3) * size_t(x);
  }
  int32_t width, height;
  uint32_t stride;
  gdi::HBITMAP bitmap;
  gdi::HDC dc;
  gdi::HGDIOBJ previous;
  uint8_t* data;
};

// RotateDraw maps straight into a 24-bit target's rows; onto a 32-bit target it goes
// through the working square. Both change the same pixels to the same colours, wherever
// the square lies on the target.
TEST(RotateDraw, InTheTargetsRowsAsThroughTheSquare) {
  std::mt19937 random(3);
  struct Case {
    int32_t w, h, tw, th, xc, yc;
    double angle;
  } cases[] = {{40, 30, 52, 52, 26, 26, 30},  {40, 30, 30, 40, 15, 20, 90},
               {40, 30, 40, 30, 20, 15, 180}, {17, 9, 25, 31, -3, 40, 270},
               {17, 9, 12, 12, 6, 6, 359},    {33, 21, 60, 20, 59, 0, 45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.angle << " degrees about " << c.xc << "," << c.yc);
    Section source(c.w, c.h, 24), direct(c.tw, c.th, 24), squared(c.tw, c.th, 32);
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x)
        for (int k = 0; k < 3; ++k)
          source.At(x, y)[k] = uint8_t(random() % 3 == 0 ? 40 + 10 * k : random());
    for (int32_t y = 0; y < c.th; ++y) {
      for (int32_t x = 0; x < c.tw; ++x) {
        for (int k = 0; k < 3; ++k) direct.At(x, y)[k] = squared.At(x, y)[k] = uint8_t(random());
      }
    }
    const int32_t key = 60 | 50 << 8 | 40 << 16;  // 0x00BBGGRR of the pixels B 40, G 50, R 60
    RotateDraw(direct.dc, c.xc, c.yc, source.dc, source.bitmap, key, c.angle, 1);
    RotateDraw(squared.dc, c.xc, c.yc, source.dc, source.bitmap, key, c.angle, 1);
    for (int32_t y = 0; y < c.th; ++y)
      for (int32_t x = 0; x < c.tw; ++x)
        ASSERT_EQ(std::memcmp(direct.At(x, y), squared.At(x, y), 3), 0) << x << "," << y;
  }
}

}  // namespace
}  // namespace pictora::facade
