// Crop and rotation geometry, checked on the decoded JPEG written at quality 100.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "facade/resize.h"
#include "facade/resize_fixtures.h"
#include "platform/gdi.h"

namespace pictora::facade {
namespace {

using namespace pictora::facade::testing;

// The resource picture stretched to width x height, as the working canvas starts.
Image ResourceCanvas(int32_t width, int32_t height) {
  // The caller owns both the bitmap and the DC; they can be released before the image is built
  // because GetDIBits has copied the pixels into rows.
  const gdi::HBITMAP bitmap =
      gdi::LoadImageA(0, "#102", gdi::IMAGE_BITMAP, width, height, gdi::LR_CREATEDIBSECTION);
  const gdi::HDC dc = gdi::CreateCompatibleDC(0);
  gdi::BITMAPINFO256 info{};
  info.bmiHeader = {40, width, height, 1, 24, gdi::BI_RGB, 0, 0, 0, 0, 0};
  // DIB rows are padded to a multiple of 4 bytes: a width of 6 takes 18 bytes of pixels and a
  // stride of 20.
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  std::vector<uint8_t> rows(stride * height);
  EXPECT_EQ(gdi::GetDIBits(dc, bitmap, 0, height, rows.data(), info.info(), gdi::DIB_RGB_COLORS),
            height);
  gdi::DeleteDC(dc);
  gdi::DeleteObject(bitmap);
  return MakeImage(width, height, [&](int32_t x, int32_t y) {
    // A positive height in the header means the bottom row comes first, hence the flipped y; the
    // bytes of a pixel are in the order blue, green, red.
    const uint8_t* p = rows.data() + stride * (height - 1 - y) + 3 * x;
    return Rgb{p[2], p[1], p[0]};
  });
}

class Geometry : public ::testing::Test {
 protected:
  // Writes the image as a BMP, which is lossless, so the JPEG output is the only lossy step
  // between a test's image and the pixels it checks.
  void Load(const Image& image) {
    const std::string path = folder_.File("source.bmp");
    WriteFile(path, EncodeBmp(image));
    resize_.SetQuality(100);
    resize_.LoadSoucePic(path);
  }
  Image Written() { return DecodeJpeg(ReadFile(target_)); }

  TempFolder folder_;
  Resize resize_;
  // Initialised from folder_, so it must stay declared after it.
  const std::string target_ = folder_.File("out.jpg");
};

// 800 x 600 in 50-pixel blocks of distinct colours.
constexpr int32_t kBlock = 50;
// Over 800 x 600, bx runs to 15 and by to 11, so red ends at 235, green at 230 and blue at 120: no
// channel wraps around.
Rgb BlockColour(int32_t x, int32_t y) {
  const int32_t bx = x / kBlock;
  const int32_t by = y / kBlock;
  return {uint8_t(10 + 15 * bx), uint8_t(10 + 20 * by), uint8_t(250 - 5 * bx - 5 * by)};
}

// True within 4 pixels of a block border, where JPEG coding blends neighbouring colours; offsets 4
// to 45 of each block remain. Expects v >= 0, as the remainder of a negative value would be
// negative.
bool NearBlockEdge(int32_t v) { return v % kBlock < 4 || v % kBlock >= kBlock - 4; }

TEST_F(Geometry, CropShowsTheSourceInsideAndTheResourcePictureOutside) {
  const Image source = MakeImage(800, 600, BlockColour);
  Load(source);
  // In order: wholly inside, the whole source, over the bottom right corner with a 100 x 100 part
  // inside, half outside on the left, and wholly outside.
  struct Case {
    int32_t left, top, width, height;
  } cases[] = {{100, 50, 200, 100},
               {0, 0, 800, 600},
               {700, 500, 200, 200},
               {-50, 0, 100, 100},
               {1000, 1000, 60, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "crop " << c.left << "," << c.top << " " << c.width << "x" << c.height);
    ASSERT_EQ(resize_.CropImage(target_, c.left, c.top, c.width, c.height), 1)
        << resize_.ErrorInfo();
    const Image out = Written();
    ASSERT_EQ(out.width, c.width);
    ASSERT_EQ(out.height, c.height);
    const Image resource = ResourceCanvas(c.width, c.height);
    int checked_source = 0;
    int checked_resource = 0;
    for (int32_t y = 2; y < c.height; y += 5) {
      for (int32_t x = 2; x < c.width; x += 5) {
        const int32_t sx = c.left + x;
        const int32_t sy = c.top + y;
        const bool inside = sx >= 0 && sy >= 0 && sx < 800 && sy < 600;
        if (inside) {
          if (NearBlockEdge(sx) || NearBlockEdge(sy)) continue;
          EXPECT_LE(ChannelDistance(out.At(x, y), source.At(sx, sy)), 8) << x << "," << y;
          ++checked_source;
        } else {
          // Away from the border between the two parts, where chroma is shared.
          if (std::min({std::abs(sx), std::abs(sy), std::abs(sx - 800), std::abs(sy - 600)}) < 4)
            continue;
          // The resource picture is stretched to the canvas, so it is compared at canvas
          // coordinates and does not move with the crop's origin.
          EXPECT_LE(ChannelDistance(out.At(x, y), resource.At(x, y)), 24) << x << "," << y;
          ++checked_resource;
        }
      }
    }
    // Guards against a pass in which every sample was skipped. Only the sum is checked, because a
    // crop may lie entirely inside or entirely outside.
    EXPECT_GT(checked_source + checked_resource, 0);
  }
}

TEST_F(Geometry, ACanvasOfNegativeSizeIsABadArgument) {
  Load(MakeImage(40, 30, BlockColour));
  EXPECT_EQ(resize_.CropImage(target_, 0, 0, -5, 10), 0);
  EXPECT_EQ(resize_.ErrorInfo(), "5:无效的过程调用或参数");
  EXPECT_FALSE(std::filesystem::exists(target_));
}

TEST_F(Geometry, RotatedCanvasSizes) {
  Load(MakeImage(800, 600, BlockColour));
  // At 45 degrees each side is (800 + 600) * 0.7071 = 989.95, giving 990; at 90 the sides change
  // places.
  struct Case {
    int32_t angle, width, height;
  } cases[] = {{45, 990, 990}, {90, 600, 800}, {360, 800, 600}};
  for (const auto& c : cases) {
    ASSERT_EQ(resize_.RotateImg(target_, c.angle, 0), 1) << resize_.ErrorInfo();
    const StreamLayout layout = ParseLayout(ReadFile(target_));
    EXPECT_EQ(layout.width, c.width) << c.angle;
    EXPECT_EQ(layout.height, c.height) << c.angle;
  }
}

// Grey levels 16, 21, 26, ... numbered row by row: every pixel distinct, no chroma, so
// quality 100 keeps each within a level or two.
uint8_t GreyLevel(int32_t width, int32_t x, int32_t y) { return uint8_t(16 + 5 * (y * width + x)); }
Rgb Grey(uint8_t level) { return {level, level, level}; }
constexpr Rgb kBlack{0, 0, 0};

// The largest source, 6 x 8, ends at level 16 + 5 * 47 = 251, so the levels fit a byte and meet
// neither background, 8 or 255. That matters because source pixels of the background colour are
// not copied.
TEST_F(Geometry, RotationPixels) {
  const int32_t dark = 0x080808;
  const int32_t white = 0xFFFFFF;
  // With auto_size -1 the canvas takes the turned size, 8 x 6 for 6 x 8 at 90; with 0 it keeps the
  // source's size. The expected functions pin down exact offsets: at 90, output (0, 0) is source
  // (1, 7), and the last row, which would need column 6, is black.
  struct Case {
    const char* what;
    int32_t width, height, angle, background;
    int16_t auto_size;
    int32_t out_width, out_height;
    // Expected colour of the output pixel, given the source picture.
    std::function<Rgb(const Image&, int32_t, int32_t)> expected;
  } cases[] = {
      {"6x8 at 0", 6, 8, 0, dark, -1, 6, 8,
       [](const Image& s, int32_t x, int32_t y) { return s.At(x, y); }},
      {"6x8 at 90", 6, 8, 90, dark, -1, 8, 6,
       [](const Image& s, int32_t x, int32_t y) { return y < 5 ? s.At(y + 1, 7 - x) : kBlack; }},
      {"6x8 at 90 on its own size", 6, 8, 90, white, 0, 6, 8,
       [](const Image& s, int32_t x, int32_t y) {
         // The turned source covers output rows 0 to 5, showing source rows 6 down to 1. Of the
         // two rows left, only x 1 to 4 of row 6 has the white background; the rest is black.
         if (y < 6) return s.At(y, 6 - x);
         if (y == 6 && x > 0 && x < 5) return Grey(255);
         return kBlack;
       }},
      {"4x3 at 0", 4, 3, 0, dark, -1, 4, 3,
       [](const Image& s, int32_t x, int32_t y) { return x < 3 ? s.At(x + 1, y) : kBlack; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Image source = MakeImage(
        c.width, c.height, [&](int32_t x, int32_t y) { return Grey(GreyLevel(c.width, x, y)); });
    Load(source);
    ASSERT_EQ(resize_.RotateImg(target_, c.angle, c.background, c.auto_size), 1)
        << resize_.ErrorInfo();
    const Image out = Written();
    // The size is asserted first, since the expected functions index the source by output
    // coordinates.
    ASSERT_EQ(out.width, c.out_width);
    ASSERT_EQ(out.height, c.out_height);
    for (int32_t y = 0; y < out.height; ++y)
      for (int32_t x = 0; x < out.width; ++x)
        EXPECT_LE(ChannelDistance(out.At(x, y), c.expected(source, x, y)), 2) << x << "," << y;
  }
}

TEST_F(Geometry, SourcePixelsOfTheBackgroundColourAreNotCopied) {
  const uint8_t key = 8;
  Image source = MakeImage(6, 8, [](int32_t x, int32_t y) { return Grey(GreyLevel(6, x, y)); });
  // Both pixels get the background's grey, 8, but end differently: the frame is not filled with
  // the background, so (0, 0) stays black, while (2, 3) shows the fill. The tolerance of 2 keeps 8
  // and 0 apart.
  source.pixels[0] = Grey(key);          // (0, 0): on the frame
  source.pixels[3 * 6 + 2] = Grey(key);  // (2, 3): inside
  Load(source);
  ASSERT_EQ(resize_.RotateImg(target_, 0, 0x080808), 1) << resize_.ErrorInfo();
  const Image out = Written();
  EXPECT_LE(ChannelDistance(out.At(0, 0), kBlack), 2);
  EXPECT_LE(ChannelDistance(out.At(2, 3), Grey(key)), 2);
  // A neighbour on the same frame row, level 21, is copied, so the black at (0, 0) comes from its
  // colour and not from its place.
  EXPECT_LE(ChannelDistance(out.At(1, 0), source.At(1, 0)), 2);
}

}  // namespace
}  // namespace pictora::facade
