// The box blur against a direct computation of its definition: for every pixel, the
// truncated mean of each colour over the clipped square window, the reserved byte kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "base/failure.h"
#include "raster/box_blur.h"
#include "raster/raster.h"
#include "support/failure_number.h"
#include "support/vector_targets.h"

namespace pictora::raster {
namespace {

struct Picture {
  int32_t width, height;
  std::vector<uint8_t> bytes;  // B G R X, rows in memory order
  Picture(int32_t w, int32_t h) : width(w), height(h), bytes(4 * size_t(w) * h) {}
  PixelView In() const { return Out(); }
  PixelView Out() const {
    return PixelView::Of(const_cast<uint8_t*>(bytes.data()), width, height, 4 * width,
                         pixels::PixelFormat::kBgrx32);
  }
};

Picture Random(int32_t w, int32_t h, uint32_t seed) {
  Picture p(w, h);
  std::mt19937 rng(seed);
  for (uint8_t& b : p.bytes) b = static_cast<uint8_t>(rng());
  return p;
}

Picture Direct(const Picture& src, int32_t r, const Picture& reserved_from) {
  Picture out = reserved_from;
  for (int32_t j = 0; j < src.height; ++j) {
    for (int32_t x = 0; x < src.width; ++x) {
      int64_t sum[3] = {0, 0, 0}, count = 0;
      for (int32_t jj = std::max(0, j - r); jj <= std::min(src.height - 1, j + r); ++jj) {
        for (int32_t xx = std::max(0, x - r); xx <= std::min(src.width - 1, x + r); ++xx) {
          for (int c = 0; c < 3; ++c) sum[c] += src.bytes[4 * (size_t(jj) * src.width + xx) + c];
          ++count;
        }
      }
      for (int c = 0; c < 3; ++c)
        out.bytes[4 * (size_t(j) * src.width + x) + c] = uint8_t(sum[c] / count);
    }
  }
  return out;
}

struct Size {
  int32_t width, height;
};

BlurKernels Kernels(bool vectorised) {
  return vectorised ? VectorBlurKernels() : ScalarBlurKernels();
}

TEST(BoxBlur, EqualsTheDirectMeanOnBothPaths) {
  const Size sizes[] = {{1, 1}, {2, 1}, {10, 10}, {37, 5}, {5, 23}, {64, 1}, {1, 40}, {130, 17}};
  const int32_t radii[] = {0, 1, 2, 3, 7, 40, 200};
  uint32_t seed = 1;
  for (const Size& s : sizes) {
    for (int32_t r : radii) {
      const Picture src = Random(s.width, s.height, seed++);
      const Picture before = Random(s.width, s.height, seed++);  // reserved bytes to keep
      const Picture expected = Direct(src, r, before);
      for (bool vectorised : {false, true}) {
        Picture dst = before;
        ASSERT_EQ(BoxBlur(src.In(), dst.Out(), r, Kernels(vectorised)), BlurResult::kDone);
        EXPECT_EQ(dst.bytes, expected.bytes) << s.width << "x" << s.height << " radius " << r
                                             << (vectorised ? " vector" : " scalar");
      }
    }
  }
}

TEST(BoxBlur, PathsAgreeOnLargePicturesAndExtremeValues) {
  ASSERT_GT(blur_detail::BlurVectorLanes(), 0u) << "no vector target: the twins are not compared";
  // On every vector target this machine runs, not only the one dispatch picks.
  ForEachVectorTarget([](const char* target) {
    SCOPED_TRACE(target);
    // All 255 and all 0 hit the quotient's exact integers, where an estimate is most likely
    // to fall on the wrong side; a wide picture runs many whole vectors and a tail.
    for (uint8_t fill : {uint8_t{0}, uint8_t{255}}) {
      Picture src(1001, 3);
      std::fill(src.bytes.begin(), src.bytes.end(), fill);
      Picture scalar = src, vector = src;
      BoxBlur(src.In(), scalar.Out(), 5, ScalarBlurKernels());
      BoxBlur(src.In(), vector.Out(), 5, VectorBlurKernels());
      EXPECT_EQ(scalar.bytes, vector.bytes);
      EXPECT_EQ(vector.bytes, src.bytes);
    }
    const Picture src = Random(1500, 40, 99);
    for (int32_t r : {1, 10, 100, 1499}) {
      Picture scalar(1500, 40), vector(1500, 40);
      BoxBlur(src.In(), scalar.Out(), r, ScalarBlurKernels());
      BoxBlur(src.In(), vector.Out(), r, VectorBlurKernels());
      EXPECT_EQ(scalar.bytes, vector.bytes) << "radius " << r;
    }
  });
}

TEST(BoxBlur, TwoNeighboursOfRedZeroAndOneBothBecomeZero) {
  Picture src(2, 1);
  src.bytes[2] = 0, src.bytes[6] = 1;
  Picture dst(2, 1);
  BoxBlur(src.In(), dst.Out(), 1);
  EXPECT_EQ(dst.bytes[2], 0);
  EXPECT_EQ(dst.bytes[6], 0);
}

// A white picture large enough that the windows of the middle hold more than 8,421,504
// pixels, whose sums no longer fit 32 bits: the blur stops at the first such pixel, in
// memory order, and what it wrote before stays.
TEST(BoxBlur, StopsAtTheFirstWindowSumPast32Bits) {
  const int32_t n = 2902, r = 1451;
  Picture src(n, n);
  std::fill(src.bytes.begin(), src.bytes.end(), 255);
  for (bool vectorised : {false, true}) {
    Picture dst(n, n);
    ASSERT_EQ(BoxBlur(src.In(), dst.Out(), r, Kernels(vectorised)), BlurResult::kOverflow);
    bool stopped = false;
    for (int32_t j = 0; j < n && !stopped; ++j) {
      const int64_t rows = std::min(n - 1, j + r) - std::max(0, j - r) + 1;
      for (int32_t x = 0; x < n; ++x) {
        const int64_t columns = std::min(n - 1, x + r) - std::max(0, x - r) + 1;
        const uint8_t* p = &dst.bytes[4 * (size_t(j) * n + x)];
        if (rows * columns * 255 > INT32_MAX) {
          EXPECT_EQ(p[0], 0) << "pixel " << x << "," << j << " written past the overflow";
          stopped = true;
          break;
        }
        ASSERT_EQ(p[0], 255) << "pixel " << x << "," << j;
      }
    }
    EXPECT_TRUE(stopped);
  }
}

// Row offsets are 32-bit: with a radius this large the offset of row 1 + radius leaves the
// range, so row 0 is written and nothing after it.
TEST(BoxBlur, StopsBeforeARowWhoseOffsetsLeave32Bits) {
  const Picture src = Random(1000, 3, 5);
  Picture dst(1000, 3);
  const int32_t r = 600000;  // (1 + r) * 4000 > 2^31
  ASSERT_EQ(BoxBlur(src.In(), dst.Out(), r), BlurResult::kOverflow);
  Picture row0(1000, 3);
  BoxBlur(src.In(), row0.Out(), 999);
  EXPECT_TRUE(std::equal(dst.bytes.begin(), dst.bytes.begin() + 4000, row0.bytes.begin()));
  EXPECT_TRUE(
      std::all_of(dst.bytes.begin() + 4000, dst.bytes.end(), [](uint8_t b) { return b == 0; }));
}

TEST(BoxBlur, RefusesViewsThatDoNotMatch) {
  const Picture src = Random(4, 3, 1);
  Picture dst(4, 3);
  PixelView short_rows = dst.Out();
  short_rows.stride = 12;  // rows shorter than their pixels
  PixelView other_size = dst.Out();
  other_size.height = 2;
  PixelView bgr = dst.Out();
  bgr.format = pixels::PixelFormat::kBgr24;
  for (const PixelView& out : {short_rows, other_size, bgr, PixelView{}}) {
    EXPECT_EQ(BoxBlur(src.In(), out, 1), BlurResult::kRefused);
  }
  EXPECT_EQ(BoxBlur(src.In(), dst.Out(), -1), BlurResult::kRefused);
  EXPECT_TRUE(std::all_of(dst.bytes.begin(), dst.bytes.end(), [](uint8_t b) { return b == 0; }));
}

// The in-place blur of 24-bit rows against the blur of the same pixels widened to 32 bits:
// pictures shorter and taller than one band, radii on both sides of the band's height,
// either row order and padded rows. Padding bytes are never written.
TEST(BoxBlurInPlace, EqualsTheBlurOfTheWidenedPicture) {
  struct Case {
    int32_t width, height, radius;
  };
  const int32_t band = InPlaceBlurBandRows(0);
  const Case cases[] = {{1, 1, 0},         {1, 1, 3},           {5, 3, 1},
                        {7, band, 2},      {7, band + 1, 2},    {3, 3 * band + 5, 1},
                        {9, 2 * band, 40}, {4, 700, 63},        {4, 700, 64},
                        {4, 700, 65},      {2, 900, 200},       {3, 50, 400},
                        {130, 600, 9},     {1, 2 * band + 1, 0}};
  uint32_t seed = 7;
  for (const Case& c : cases) {
    for (bool bottom_up : {false, true}) {
      const Picture wide = Random(c.width, c.height, seed++);
      // A copy of its own: the blur writes it through Out().
      // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
      Picture expected = wide;
      ASSERT_EQ(BoxBlur(wide.In(), expected.Out(), c.radius), BlurResult::kDone);
      const size_t stride = (3 * size_t(c.width) + 3) / 4 * 4 + 4;  // padded, and then some
      std::vector<uint8_t> rows(stride * c.height, 0xA5);
      const auto view = [&](std::vector<uint8_t>& bytes) {
        const ptrdiff_t step = bottom_up ? -ptrdiff_t(stride) : ptrdiff_t(stride);
        uint8_t* top = bytes.data() + (bottom_up ? stride * (c.height - 1) : 0);
        return PixelView::Of(top, c.width, c.height, step, pixels::PixelFormat::kBgr24);
      };
      const auto copy = [&](const Picture& from, const PixelView& to) {
        for (int32_t y = 0; y < c.height; ++y)
          for (int32_t x = 0; x < c.width; ++x)
            std::copy_n(&from.bytes[4 * (size_t(y) * c.width + x)], 3, to.Row(y) + 3 * x);
      };
      std::vector<uint8_t> want = rows;
      copy(wide, view(rows));
      copy(expected, view(want));
      ASSERT_EQ(BoxBlurInPlace(view(rows), c.radius), BlurResult::kDone);
      EXPECT_EQ(rows, want) << c.width << "x" << c.height << " radius " << c.radius
                            << (bottom_up ? " bottom-up" : " top-down");
    }
  }
}

TEST(BoxBlurInPlace, RefusesWhatTheBlurWouldNotDoWritingNothing) {
  std::vector<uint8_t> rows(12 * 3, 9);
  const PixelView bgr = PixelView::Of(rows.data(), 4, 3, 12, pixels::PixelFormat::kBgr24);
  PixelView bgrx = bgr;
  bgrx.format = pixels::PixelFormat::kBgrx32;
  PixelView short_rows = bgr;
  short_rows.stride = 11;
  // 2902 x 2902 windows of white no longer fit 32-bit sums: the views only describe that.
  PixelView huge = bgr;
  huge.width = huge.height = 2902;
  huge.stride = 3 * 2902;
  for (const auto& [view, radius] :
       {std::pair{bgrx, 1}, std::pair{short_rows, 1}, std::pair{bgr, -1}, std::pair{huge, 1451}}) {
    EXPECT_EQ(BoxBlurInPlace(view, radius), BlurResult::kRefused);
  }
  EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [](uint8_t b) { return b == 9; }));
}

// ---- CFastBlur ----

// A blur surface whose saved pixels hold a random picture (drawn onto the surface, then
// taken as the loaded picture by a blur of radius 0 and a copy).
class LoadedBlur : public ::testing::Test {
 protected:
  void Load(int32_t w, int32_t h, uint32_t seed) {
    ASSERT_TRUE(blur.CreateDib(w, h));
    picture = Random(w, h, seed);
    std::copy(picture.bytes.begin(), picture.bytes.end(), blur.SavedPixels().top);
  }
  std::vector<uint8_t> SurfaceBytes() const {
    const PixelView s = blur.Surface().view;
    return {s.top, s.top + size_t(s.stride) * s.height};
  }
  CFastBlur blur;
  Picture picture{0, 0};
};

TEST_F(LoadedBlur, AlwaysBlursTheSavedPixels) {
  Load(23, 17, 3);
  const Picture zero(23, 17);
  blur.FastBlur(3);
  const std::vector<uint8_t> once = SurfaceBytes();
  EXPECT_EQ(once, Direct(picture, 3, zero).bytes);
  blur.FastBlur(3);
  EXPECT_EQ(SurfaceBytes(), once);
  blur.FastBlur(5);
  EXPECT_EQ(SurfaceBytes(), Direct(picture, 5, zero).bytes);
  EXPECT_TRUE(std::equal(picture.bytes.begin(), picture.bytes.end(), blur.SavedPixels().top));
}

TEST_F(LoadedBlur, KeepsTheSurfacesReservedBytes) {
  Load(9, 4, 8);
  const PixelView s = blur.Surface().view;
  for (int32_t i = 0; i < 9 * 4; ++i) s.top[4 * i + 3] = static_cast<uint8_t>(i * 7);
  blur.FastBlur(2);
  for (int32_t i = 0; i < 9 * 4; ++i) EXPECT_EQ(s.top[4 * i + 3], static_cast<uint8_t>(i * 7));
}

TEST_F(LoadedBlur, FailuresWriteNothing) {
  Load(6, 6, 4);
  EXPECT_EQ(testing::FailureNumberOf([&] { blur.FastBlur(-1); }), 11);
  const std::vector<uint8_t> surface = SurfaceBytes();
  EXPECT_TRUE(std::all_of(surface.begin(), surface.end(), [](uint8_t b) { return b == 0; }));
  CFastBlur empty;
  EXPECT_EQ(testing::FailureNumberOf([&] { empty.FastBlur(1); }), 9);
  EXPECT_FALSE(empty.CreateDib(5, -5));  // a header, no surface
  EXPECT_EQ(testing::FailureNumberOf([&] { empty.FastBlur(1); }), 91);
}

TEST(CFastBlur, CreateDibChecksItsSizesIn32Bits) {
  CFastBlur blur;
  ASSERT_TRUE(blur.CreateDib(10, 20));
  EXPECT_EQ(blur.Width(), 10);
  EXPECT_EQ(blur.Height(), 20);
  EXPECT_EQ(blur.WidthBytes(), 40);
  EXPECT_NE(blur.hdc(), 0u);
  EXPECT_NE(blur.DataPtr(), 0u);
  const PixelView saved = blur.SavedPixels();
  EXPECT_TRUE(std::all_of(saved.top, saved.top + 800, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(testing::FailureNumberOf([&] { blur.CreateDib(600'000'000, 1); }), 6);  // 4 * width
  EXPECT_EQ(testing::FailureNumberOf([&] { blur.CreateDib(60'000, 60'000); }), 6);  // image size
  EXPECT_EQ(blur.DataPtr(), 0u);
  EXPECT_FALSE(blur.CreateDib(0, 5));
  EXPECT_FALSE(blur.CreateDib(5, -5));
  blur.Destroy();
  blur.Destroy();
  EXPECT_EQ(blur.hdc(), 0u);
  EXPECT_EQ(blur.Width(), 0);
}

TEST(CFastBlur, LoadsAPictureUprightAndDrawsItWhole) {
  // A 3x2 BMP: bottom row blue, green, red; top row white, black, grey.
  const uint8_t bmp[] = {'B', 'M', 70,  0,   0,   0, 0,   0, 0,   0,   54,  0, 0,  0, 40,  0,
                         0,   0,   3,   0,   0,   0, 2,   0, 0,   0,   1,   0, 24, 0, 0,   0,
                         0,   0,   16,  0,   0,   0, 0,   0, 0,   0,   0,   0, 0,  0, 0,   0,
                         0,   0,   0,   0,   0,   0, 255, 0, 0,   0,   255, 0, 0,  0, 255, 0,
                         0,   0,   255, 255, 255, 0, 0,   0, 128, 128, 128, 0, 0,  0};
  const picture::PicturePtr stdpic = picture::LoadPictureFromBytes(bmp);
  ASSERT_TRUE(stdpic);
  CFastBlur blur;
  ASSERT_TRUE(blur.LoadPictureFormPicture(stdpic.get()));
  ASSERT_EQ(blur.Width(), 3);
  ASSERT_EQ(blur.Height(), 2);
  const PixelView saved = blur.SavedPixels();
  // Memory row 0 is the bottom row.
  EXPECT_EQ(saved.top[0], 255);      // blue
  EXPECT_EQ(saved.top[4 + 1], 255);  // green
  EXPECT_EQ(saved.top[8 + 2], 255);  // red
  EXPECT_EQ(saved.Row(1)[0], 255);   // white
  EXPECT_FALSE(blur.LoadPictureFormPicture(nullptr));
  EXPECT_EQ(blur.Width(), 3);
  EXPECT_FALSE(blur.LoadPictureFormFile("/nonexistent/picture.bmp"));
  EXPECT_EQ(blur.Width(), 3);

  CFastBlur target;
  ASSERT_TRUE(target.CreateDib(5, 5));
  EXPECT_TRUE(blur.OutPut(target.hdc(), 1, 1, 0, 0, 0, 0, gdi::SRCCOPY));
  // Surface (x, y) from the top lands at (1 + x, 1 + y) from the top of the 5x5 target:
  // the target's memory row 5 - 1 - (1 + y).
  const PixelView t = target.Surface().view;
  EXPECT_EQ(t.Row(2)[4 * 1 + 0], 255);  // blue, bottom-left of the picture
  EXPECT_EQ(t.Row(3)[4 * 3 + 2], 128);  // grey, top-right
  EXPECT_FALSE(blur.OutPut(0, 0, 0, 0, 0, 0, 0, gdi::SRCCOPY));
}

}  // namespace
}  // namespace pictora::raster
