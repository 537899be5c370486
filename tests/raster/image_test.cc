// cImage: its row sizes, grey tables, copies from pictures and contexts, and the copies it
// makes (grey, resampled, mirrored, turned).
#include <gtest/gtest.h>

#include <random>

#include "base/failure.h"
#include "platform/draw/draw_helpers.h"
#include "raster/raster.h"
#include "support/failure_number.h"

namespace pictora::raster {
namespace {

using gdi::testing::Canvas;

// The pixels stay where the view shows them after the access has gone (one thread here).
pixels::PixelView View(const cImage& image) {
  const gdi::PixelAccess pixels =
      gdi::PixelAccess::Write(gdi::GetCurrentObject(image.hdc(), gdi::OBJ_BITMAP));
  EXPECT_TRUE(pixels.ok());
  return pixels.writable();
}

// Pixel (x, y) from the top of a 24-bit cImage, as B | G << 8 | R << 16.
uint32_t Pixel(const cImage& image, int32_t x, int32_t y) {
  const pixels::PixelView view = View(image);
  const uint8_t* p = view.Row(y) + 3 * x;
  return p[0] | p[1] << 8 | uint32_t(p[2]) << 16;
}

// A 24-bit cImage of w x h with random pixels, drawn in from a canvas.
std::unique_ptr<cImage> RandomImage(int32_t w, int32_t h, uint32_t seed) {
  Canvas canvas(w, h, 24);
  canvas.Randomise(seed);
  auto image = std::make_unique<cImage>();
  EXPECT_TRUE(image->CopyHDC(canvas.dc, w, h, 24, 0, 0));
  return image;
}

// A picture's bitmap: a DIB section selected into no context, as a picture object holds it.
struct LooseBitmap {
  gdi::HBITMAP bitmap = 0;
  uint8_t* bits = nullptr;
  LooseBitmap(int32_t w, int32_t h, uint16_t bpp, const std::vector<gdi::RGBQUAD>& palette = {}) {
    gdi::BITMAPINFO256 info{};
    info.bmiHeader = {40, w, h, 1, bpp, gdi::BI_RGB, 0, 0, 0, 0, 0};
    std::copy(palette.begin(), palette.end(), info.bmiColors);
    info.bmiHeader.biClrUsed = static_cast<uint32_t>(palette.size());
    void* p = nullptr;
    bitmap = gdi::CreateDIBSection(0, info.info(), gdi::DIB_RGB_COLORS, &p, 0, 0);
    bits = static_cast<uint8_t*>(p);
  }
  ~LooseBitmap() { gdi::DeleteObject(bitmap); }
};

void ExpectSamePixels(const cImage& a, const cImage& b) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  for (int32_t y = 0; y < a.Height(); ++y) {
    for (int32_t x = 0; x < a.Width(); ++x)
      ASSERT_EQ(Pixel(a, x, y), Pixel(b, x, y)) << x << "," << y;
  }
}

TEST(cImage, BytesPerScanLineFollowsTheBitCount) {
  struct Row {
    int16_t bits;
    int32_t widths[4];
  };
  const Row rows[] = {
      {1, {4, 4, 8, 16}}, {4, {4, 8, 20, 52}}, {8, {4, 12, 36, 100}}, {24, {4, 28, 100, 300}}};
  const int32_t widths[] = {1, 9, 33, 100};
  for (const Row& row : rows) {
    for (int k = 0; k < 4; ++k) {
      cImage image;
      ASSERT_TRUE(image.Create(widths[k], 2, row.bits));
      EXPECT_EQ(image.BytesPerScanLine(), row.widths[k])
          << row.bits << " bits, width " << widths[k];
    }
  }
  cImage fresh;
  EXPECT_EQ(fresh.BytesPerScanLine(), 0);
  EXPECT_EQ(fresh.hdc(), 0u);
  EXPECT_EQ(fresh.DIBitsPtr(), 0u);
}

TEST(cImage, CreateRefusesOtherDepthsAndWritesGreyTables) {
  cImage image;
  ASSERT_TRUE(image.Create(10, 10, 4));
  EXPECT_NE(image.DIBitsPtr(), 0u);
  gdi::RGBQUAD table[16];
  ASSERT_EQ(gdi::GetDIBColorTable(image.hdc(), 0, 16, table), 16u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(table[i].rgbRed, 17 * i);
    EXPECT_EQ(table[i].rgbGreen, 17 * i);
    EXPECT_EQ(table[i].rgbBlue, 17 * i);
  }
  ASSERT_TRUE(image.Create(3, 3, 1));
  ASSERT_EQ(gdi::GetDIBColorTable(image.hdc(), 0, 256, table), 2u);
  EXPECT_EQ(table[1].rgbGreen, 255);

  EXPECT_FALSE(image.Create(10, 10, 16));
  EXPECT_EQ(image.hdc(), 0u);
  EXPECT_EQ(image.DIBitsPtr(), 0u);
  EXPECT_EQ(image.Width(), 3);  // the last values written stay
  EXPECT_EQ(image.BitCount(), 1);
  EXPECT_FALSE(image.Create(0, 10, 24));
  EXPECT_EQ(image.hdc(), 0u);
  EXPECT_EQ(image.Width(), 0);
  EXPECT_EQ(testing::FailureNumberOf([&] { image.Create(100'000, 100'000, 24); }),
            6);  // image size
}

TEST(cImage, RotateReducesTheAngleAndTurnsQuarterWays) {
  const auto image = RandomImage(3, 2, 1);
  EXPECT_EQ(image->Rotate(0), nullptr);
  EXPECT_EQ(image->Rotate(45), nullptr);
  EXPECT_EQ(image->Rotate(360), nullptr);
  const auto ccw = image->Rotate(90);
  ASSERT_NE(ccw, nullptr);
  ASSERT_EQ(ccw->Width(), 2);
  ASSERT_EQ(ccw->Height(), 3);
  // Pixel (x, y) goes to (y, W - 1 - x): the top-left becomes the source's top-right.
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(Pixel(*ccw, y, 2 - x), Pixel(*image, x, y));
  }
  ExpectSamePixels(*image->Rotate(450), *ccw);
  const auto cw = image->Rotate(270);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(Pixel(*cw, 1 - y, x), Pixel(*image, x, y));
  }
  ExpectSamePixels(*image->Rotate(-90), *cw);
  const auto half = image->Rotate(-180);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(Pixel(*half, 2 - x, 1 - y), Pixel(*image, x, y));
  }
}

TEST(cImage, MirrorsAndSameSizeResamplesAreExact) {
  const auto image = RandomImage(7, 5, 2);
  const auto flipped = image->Mirror(true);
  EXPECT_EQ(Pixel(*flipped, 2, 0), Pixel(*image, 2, 4));
  ExpectSamePixels(*flipped->Mirror(true), *image);
  const auto mirrored = image->Mirror(false);
  EXPECT_EQ(Pixel(*mirrored, 0, 3), Pixel(*image, 6, 3));
  ExpectSamePixels(*mirrored->Mirror(false), *image);
  ExpectSamePixels(*image->Resample(7, 5), *image);
  const auto smaller = image->Resample(3, 2);
  EXPECT_EQ(smaller->Width(), 3);
  EXPECT_EQ(smaller->BitCount(), 24);
  // A copy of an empty object is an empty object, never a failure.
  const cImage empty;
  EXPECT_EQ(empty.Mirror(true)->hdc(), 0u);
}

TEST(cImage, GreyscaleTakesTheNearestGreyOfTheRamp) {
  Canvas canvas(2, 1, 24);
  canvas.SetBgr(0, 0, 0x404040);
  canvas.SetBgr(1, 0, 0xFFFFFF);
  cImage image;
  ASSERT_TRUE(image.CopyHDC(canvas.dc, 2, 1, 24, 0, 0));
  const auto grey = image.Greyscale();
  ASSERT_EQ(grey->BitCount(), 8);
  const pixels::PixelView rows = View(*grey);
  EXPECT_EQ(rows.top[0], 0x40);
  EXPECT_EQ(rows.top[1], 0xFF);
}

TEST(cImage, CopyStdPictureTakesAndWritesBackTheDepth) {
  // A 16-bit bitmap (5-5-5) with one pure red pixel; its copy is 24 bits.
  LooseBitmap picture(4, 3, 16);
  reinterpret_cast<uint16_t*>(picture.bits + 8)[1] = 0x7C00;  // memory row 1: (1, 1) from the top
  cImage image;
  int16_t bits = 0;
  ASSERT_TRUE(image.CopyStdPicture(picture.bitmap, bits));
  EXPECT_EQ(bits, 24);
  EXPECT_EQ(image.BitCount(), 24);
  EXPECT_EQ(Pixel(image, 1, 1), 0xFF0000u);
  EXPECT_EQ(Pixel(image, 0, 0), 0u);

  LooseBitmap deep(2, 2, 32);
  bits = 0;
  EXPECT_FALSE(image.CopyStdPicture(deep.bitmap, bits));  // 32 bits passes on and fails
  EXPECT_EQ(bits, 32);
  bits = 0;
  EXPECT_FALSE(image.CopyStdPicture(12345, bits));  // no bitmap: bit count 0
  EXPECT_EQ(bits, 0);
  {
    // A bitmap another context holds cannot be read: no copy, not a black one.
    const gdi::MemorySurface held = gdi::MemorySurface::Wrap(picture.bitmap);
    ASSERT_TRUE(held.ok());
    bits = 24;
    EXPECT_FALSE(image.CopyStdPicture(picture.bitmap, bits));
    EXPECT_EQ(image.hdc(), 0u);
  }

  // An 8-bit copy of a 4-colour paletted picture takes the picture's colours.
  LooseBitmap paletted(2, 2, 8, {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {9, 9, 9, 0}});
  paletted.bits[0] = 3;
  bits = 0;
  ASSERT_TRUE(image.CopyStdPicture(paletted.bitmap, bits));
  EXPECT_EQ(bits, 8);
  gdi::RGBQUAD table[256];
  ASSERT_GE(gdi::GetDIBColorTable(image.hdc(), 0, 256, table), 4u);
  EXPECT_EQ(table[2].rgbBlue, 255);
}

TEST(cImage, CopyHdcPicksTheDepthFromTheColourTable) {
  Canvas two(8, 2, 1, false, {{0, 0, 200, 0}, {0, 200, 0, 0}});
  two.bits[0] = 0x80;  // bottom row, pixel 0: entry 1
  cImage image;
  ASSERT_TRUE(image.CopyHDC(two.dc, 8, 2, 0, 0, 0));
  EXPECT_EQ(image.BitCount(), 1);
  gdi::RGBQUAD table[2];
  ASSERT_EQ(gdi::GetDIBColorTable(image.hdc(), 0, 2, table), 2u);
  EXPECT_EQ(table[0].rgbRed, 200);
  EXPECT_EQ(table[1].rgbGreen, 200);
  EXPECT_EQ(View(image).Row(1)[0] & 0x80, 0x80);  // bottom row, pixel 0

  Canvas sixteen(2, 2, 4, false, gdi::testing::GreyTable(16));
  ASSERT_TRUE(image.CopyHDC(sixteen.dc, 2, 2, 0, 0, 0));
  EXPECT_EQ(image.BitCount(), 4);
  Canvas plain(2, 2, 24);
  ASSERT_TRUE(image.CopyHDC(plain.dc, 2, 2, 0, 0, 0));
  EXPECT_EQ(image.BitCount(), 24);
  // A transfer that fails still reports True once the bitmap exists.
  EXPECT_TRUE(image.CopyHDC(0xDEAD, 2, 2, 24, 0, 0));
  EXPECT_FALSE(image.CopyHDC(plain.dc, 2, 2, 32, 0, 0));
}

TEST(cImage, CopyPalletAndPaint) {
  Canvas source(2, 2, 8, false, {{1, 2, 3, 0}, {4, 5, 6, 0}});
  cImage image;
  ASSERT_TRUE(image.Create(2, 2, 8));
  EXPECT_TRUE(image.CopyPalletHDC(source.dc));
  gdi::RGBQUAD table[2];
  gdi::GetDIBColorTable(image.hdc(), 0, 2, table);
  EXPECT_EQ(table[1].rgbRed, 6);
  Canvas plain(2, 2, 24);
  EXPECT_FALSE(image.CopyPalletHDC(plain.dc));
  EXPECT_FALSE(image.CopyPalletHDC(0));

  const auto picture = RandomImage(3, 3, 4);
  cImage target;
  ASSERT_TRUE(target.Create(5, 5, 24));
  picture->PaintHDC(target.hdc(), 1, 2, gdi::SRCCOPY);
  EXPECT_EQ(Pixel(target, 1, 2), Pixel(*picture, 0, 0));
  EXPECT_EQ(Pixel(target, 3, 4), Pixel(*picture, 2, 2));
  EXPECT_EQ(Pixel(target, 0, 0), 0u);
  picture->PaintHDC(target.hdc(), 0, 0, gdi::BLACKNESS);
  EXPECT_EQ(Pixel(target, 1, 2), 0u);
}

}  // namespace
}  // namespace pictora::raster
