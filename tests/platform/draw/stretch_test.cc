/*
 * The tests hold StretchBlt to a slow reference that works in exact integers: ReferenceWeights
 * gives the share of every source pixel along one axis, and ReferencePixel multiplies the shares
 * of both axes, sums and rounds. Random canvases are stretched and each target pixel is compared
 * for equality, with no tolerance. Where the reference does not fit, one stretch is checked
 * against another, as for mirroring, format conversion and overlapping source and target. One test
 * goes below StretchBlt and compares the scalar and vector kernels directly. The stretch mode
 * belongs to the target context, so it is set there before each stretch.
 */
#include "platform/draw/stretch.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

#include "draw_helpers.h"
#include "platform/gdi.h"
#include "support/vector_targets.h"

namespace pictora::gdi {
namespace {

using testing::Canvas;

// The HALFTONE weights of target t straight from their definition, over all n pixels.
std::vector<uint64_t> ReferenceWeights(int64_t n, int64_t m, int64_t t, uint64_t* total) {
  std::vector<uint64_t> w(n, 0);
  // Shrinking weighs by overlap, measured in units of 1/m of a source pixel: target t covers [t *
  // n, (t + 1) * n) and source s covers [s * m, (s + 1) * m). With n = 5 and m = 2, target 0
  // covers [0, 5) and gets weights 2, 2, 1, 0, 0; target 1 gets 0, 0, 1, 2, 2. Each set adds up to
  // n.
  if (m <= n) {
    *total = n;
    for (int64_t s = 0; s < n; ++s) {
      int64_t lo = std::max(t * n, s * m), hi = std::min((t + 1) * n, (s + 1) * m);
      if (hi > lo) w[s] = hi - lo;
    }
  } else {
    *total = 2 * m;
    // Enlarging blends the two source pixels whose centres surround the target's centre, in units
    // of 1/(2m) of a source pixel. With n = 2 and m = 4, target 1 has position 3 * 2 - 4 = 2, so
    // pixel 0 weighs 6 and pixel 1 weighs 2, out of 8. Target 0 would be at -2; the clamp to 0
    // gives pixel 0 the full weight.
    int64_t position = std::max<int64_t>((2 * t + 1) * n - m, 0);
    int64_t i = position / (2 * m), f = position % (2 * m);
    // The last source pixel has no right neighbour, so it takes the whole weight. Without this the
    // remainder would be added at w[n], past the end.
    if (i >= n - 1) i = n - 1, f = 0;
    w[i] += 2 * m - f;
    if (f) w[i + 1] += f;
  }
  return w;
}

// Target pixel (tx, ty) of the source rectangle (xs, ys, ws, hs) stretched to w x h, or
// nothing when one of its source pixels lies outside the canvas.
std::optional<uint32_t> ReferencePixel(const Canvas& src, int xs, int ys, int ws, int hs, int w,
                                       int h, int tx, int ty) {
  // The extents must be positive and (tx, ty) must lie inside w x h; callers shift by the target
  // origin first and handle mirroring elsewhere.
  uint64_t tw, th;
  auto wx = ReferenceWeights(ws, w, tx, &tw);
  auto wy = ReferenceWeights(hs, h, ty, &th);
  uint64_t sum[3] = {0, 0, 0};
  for (int sy = 0; sy < hs; ++sy) {
    for (int sx = 0; sx < ws; ++sx) {
      // Pixels without weight are skipped before the bounds check, so a source pixel that does not
      // contribute may lie outside the canvas without voiding the result.
      if (!wx[sx] || !wy[sy]) continue;
      int x = xs + sx, y = ys + sy;
      if (x < 0 || y < 0 || x >= src.width || y >= src.height) return std::nullopt;
      const uint8_t* p = src.At(x, y);
      for (int c = 0; c < 3; ++c) sum[c] += wx[sx] * wy[sy] * p[c];
    }
  }
  // The weights of each axis add up to its total, so the products add up to tw * th and no channel
  // can exceed 255.
  uint64_t total = tw * th;
  uint32_t out = 0;
  // Rounds to nearest with halves going up, in integers: a sum of 5 over a total of 2 gives (10 +
  // 2) / 4 = 3. Channel 0 goes into the low byte, the order Bgr() returns.
  for (int c = 0; c < 3; ++c)
    out |= static_cast<uint32_t>((2 * sum[c] + total) / (2 * total)) << (8 * c);
  return out;
}

// Source width and height, then target width and height.
struct Size {
  int sw, sh, dw, dh;
};

TEST(DrawStretch, HalftoneEqualsTheDefinition) {
  std::mt19937 rng(7);
  // The fixed sizes cover equal extents, shrinking, enlarging, one axis each way, and single
  // pixels on either side. The generator has a fixed seed, so the random sizes added below are the
  // same on each run.
  std::vector<Size> sizes = {{7, 5, 7, 5}, {40, 30, 13, 7}, {13, 7, 40, 30}, {9, 31, 20, 4},
                             {1, 1, 9, 9}, {9, 9, 1, 1},    {2, 3, 3, 2},    {64, 48, 31, 47}};
  for (int i = 0; i < 24; ++i) {
    sizes.push_back(
        {1 + int(rng() % 40), 1 + int(rng() % 40), 1 + int(rng() % 40), 1 + int(rng() % 40)});
  }
  for (int bpp : {24, 32}) {
    for (const Size& s : sizes) {
      SCOPED_TRACE(::testing::Message()
                   << bpp << ": " << s.sw << "x" << s.sh << " -> " << s.dw << "x" << s.dh);
      Canvas src(s.sw, s.sh, bpp), dst(s.dw, s.dh, bpp);
      src.Randomise(uint32_t(rng()));
      // The call returns the mode it replaces, which also pins down BLACKONWHITE as the mode of a
      // fresh context.
      ASSERT_EQ(SetStretchBltMode(dst.dc, HALFTONE), BLACKONWHITE);
      ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, s.dw, s.dh, src.dc, 0, 0, s.sw, s.sh, SRCCOPY));
      for (int y = 0; y < s.dh; ++y) {
        for (int x = 0; x < s.dw; ++x) {
          // The whole source lies inside its canvas, so the reference always has a value to
          // dereference.
          ASSERT_EQ(dst.Bgr(x, y), *ReferencePixel(src, 0, 0, s.sw, s.sh, s.dw, s.dh, x, y))
              << x << "," << y;
        }
      }
    }
  }
}

// Exact 2:1 shrinks take a path of their own; they must still give the definition's
// pixels, whole, clipped, from an odd source position, and on one axis only.
TEST(DrawStretch, HalvingEqualsTheDefinition) {
  struct Case {
    int xs, ys, sw, sh, dx, dy, dw, dh;
  };
  // At 2:1 on both axes the definition comes down to (a + b + c + d + 2) / 4 over a 2x2 block, and
  // on one axis to (a + b + 1) / 2. The case at (-3, -2) is cut at the left and top; the last one,
  // 21 wide at x 4, loses one column at the right of the 24 wide target.
  const Case cases[] = {{0, 0, 48, 30, 0, 0, 24, 15}, {3, 1, 34, 22, 0, 0, 17, 11},
                        {0, 0, 2, 2, 0, 0, 1, 1},     {1, 0, 40, 8, -3, -2, 20, 4},
                        {0, 0, 36, 30, 0, 0, 18, 30}, {0, 0, 36, 30, 0, 0, 36, 15},
                        {5, 3, 42, 20, 4, 1, 21, 10}};
  for (int bpp : {24, 32}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message()
                   << bpp << ": " << c.sw << "x" << c.sh << " at " << c.xs << "," << c.ys << " -> "
                   << c.dw << "x" << c.dh << " at " << c.dx << "," << c.dy);
      // The source canvas ends exactly where the source rectangle does, so no read may go beyond
      // it and each visible target pixel has a reference value.
      Canvas src(c.xs + c.sw, c.ys + c.sh, bpp), dst(24, 30, bpp);
      src.Randomise(uint32_t(c.sw * 131 + bpp));
      SetStretchBltMode(dst.dc, HALFTONE);
      ASSERT_TRUE(
          StretchBlt(dst.dc, c.dx, c.dy, c.dw, c.dh, src.dc, c.xs, c.ys, c.sw, c.sh, SRCCOPY));
      // Visits just the part of the target rectangle that lies on the canvas.
      for (int y = std::max(0, c.dy); y < std::min(dst.height, c.dy + c.dh); ++y) {
        for (int x = std::max(0, c.dx); x < std::min(dst.width, c.dx + c.dw); ++x) {
          const auto want =
              ReferencePixel(src, c.xs, c.ys, c.sw, c.sh, c.dw, c.dh, x - c.dx, y - c.dy);
          ASSERT_TRUE(want.has_value());
          ASSERT_EQ(dst.Bgr(x, y), *want) << x << "," << y;
        }
      }
    }
  }
}

TEST(DrawStretch, OneToOneIsAnExactCopy) {
  for (int bpp : {8, 24, 32}) {
    SCOPED_TRACE(bpp);
    auto grey = testing::GreyTable(256);
    Canvas src(37, 11, bpp, false, bpp == 8 ? grey : std::vector<RGBQUAD>{});
    Canvas dst(37, 11, bpp, true, bpp == 8 ? grey : std::vector<RGBQUAD>{});
    src.Randomise(3);
    SetStretchBltMode(dst.dc, HALFTONE);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 37, 11, src.dc, 0, 0, 37, 11, SRCCOPY));
    // Compares pixel bytes alone, without row padding: at 24 bits that is 37 * 24 / 8 = 111 bytes
    // a row.
    for (int y = 0; y < 11; ++y)
      ASSERT_EQ(std::memcmp(dst.At(0, y), src.At(0, y), 37 * bpp / 8), 0) << y;
  }
}

// One to one, both modes copy, converting between 24 and 32 bits, and clip as every
// stretch does: a pixel changes only where it and its source pixel lie in their bitmaps.
TEST(DrawStretch, OneToOneCopiesClippedAndConverted) {
  struct Case {
    int x, y, xs, ys;
  } cases[] = {{0, 0, 0, 0}, {-3, 2, 1, -2}, {5, -1, -4, 3}, {2, 3, 9, 7}};
  for (int mode : {HALFTONE, COLORONCOLOR}) {
    for (int from : {24, 32}) {
      for (int to : {24, 32}) {
        for (const Case& c : cases) {
          SCOPED_TRACE(::testing::Message() << mode << " " << from << "->" << to << " at " << c.x
                                            << "," << c.y << " from " << c.xs << "," << c.ys);
          Canvas src(13, 9, from), dst(12, 10, to);
          src.Randomise(uint32_t(7 * from + c.x));
          dst.Fill(0x5A);
          SetStretchBltMode(dst.dc, mode);
          ASSERT_TRUE(StretchBlt(dst.dc, c.x, c.y, 11, 8, src.dc, c.xs, c.ys, 11, 8, SRCCOPY));
          for (int y = 0; y < dst.height; ++y) {
            for (int x = 0; x < dst.width; ++x) {
              // With no scaling, one offset leads from target to source. In the case {-3, 2, 1,
              // -2}, target (0, 4) is rectangle pixel (3, 2) and takes source (4, 0), while target
              // (0, 2) would need source row -2 and keeps its fill.
              const int tx = x - c.x, ty = y - c.y, sx = c.xs + tx, sy = c.ys + ty;
              const bool drawn = tx >= 0 && ty >= 0 && tx < 11 && ty < 8 && sx >= 0 && sy >= 0 &&
                                 sx < 13 && sy < 9;
              ASSERT_EQ(dst.Bgr(x, y), drawn ? src.Bgr(sx, sy) : 0x5A5A5Au) << x << "," << y;
              if (to == 32) {
                // The fourth byte is copied from a 32-bit source, becomes 0 from a 24-bit one, and
                // keeps 0x5A where nothing is drawn.
                ASSERT_EQ(dst.At(x, y)[3], !drawn       ? 0x5A
                                           : from == 32 ? src.At(sx, sy)[3]
                                                        : 0)
                    << x << "," << y;
              }
            }
          }
        }
      }
    }
  }
}

TEST(DrawStretch, ColorOnColorTakesThePixelUnderTheCentre) {
  for (Size s : {Size{10, 7, 3, 4}, Size{3, 4, 10, 7}, Size{5, 5, 5, 5}}) {
    Canvas src(s.sw, s.sh, 24), dst(s.dw, s.dh, 24);
    src.Randomise(11);
    SetStretchBltMode(dst.dc, COLORONCOLOR);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, s.dw, s.dh, src.dc, 0, 0, s.sw, s.sh, SRCCOPY));
    for (int y = 0; y < s.dh; ++y) {
      for (int x = 0; x < s.dw; ++x) {
        // The centre of target x lies at (x + 1/2) * sw / dw; doubling both sides keeps it in
        // integers. From 10 to 3 pixels the columns taken are 10 / 6 = 1, 30 / 6 = 5 and 50 / 6 =
        // 8.
        EXPECT_EQ(dst.Bgr(x, y),
                  src.Bgr((2 * x + 1) * s.sw / (2 * s.dw), (2 * y + 1) * s.sh / (2 * s.dh)));
      }
    }
  }
}

// Rectangles partly outside either bitmap: a destination pixel inside its bitmap is the
// full-rectangle result where all its source pixels exist, and untouched elsewhere.
TEST(DrawStretch, ClipsAtEveryEdge) {
  // The last two cases miss a bitmap completely, one with its target and one with its source; the
  // call must still succeed and change nothing.
  struct Case {
    int x, y, w, h, xs, ys, ws, hs;
  } cases[] = {
      {-3, -2, 12, 9, 0, 0, 20, 16},  {4, 5, 12, 9, 0, 0, 20, 16},   {0, 0, 12, 9, -5, -4, 20, 16},
      {0, 0, 12, 9, 6, 7, 20, 16},    {-5, 3, 30, 25, 3, -2, 10, 8}, {2, -4, 5, 20, -1, 9, 8, 11},
      {-50, -50, 10, 10, 0, 0, 4, 4}, {0, 0, 10, 10, 100, 0, 4, 4},
  };
  const uint32_t kSentinel = 0x5A5A5A;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h << " from "
                                      << c.xs << "," << c.ys << " " << c.ws << "x" << c.hs);
    Canvas src(16, 12, 24), dst(14, 10, 24);
    src.Randomise(5);
    dst.Fill(0x5A);
    SetStretchBltMode(dst.dc, HALFTONE);
    ASSERT_TRUE(StretchBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.xs, c.ys, c.ws, c.hs, SRCCOPY));
    for (int y = 0; y < dst.height; ++y) {
      for (int x = 0; x < dst.width; ++x) {
        int tx = x - c.x, ty = y - c.y;
        std::optional<uint32_t> want;
        // In the case with source origin (-5, -4), 20 source columns go to 12. Target column 2
        // needs source columns -2 and -1 and stays untouched; column 3 starts exactly at source
        // column 0 and is the first one drawn. Weights must not be rescaled to the source pixels
        // that do exist.
        if (tx >= 0 && ty >= 0 && tx < c.w && ty < c.h)
          want = ReferencePixel(src, c.xs, c.ys, c.ws, c.hs, c.w, c.h, tx, ty);
        ASSERT_EQ(dst.Bgr(x, y), want.value_or(kSentinel)) << x << "," << y;
      }
    }
  }
}

TEST(DrawStretch, NegativeExtentsMirror) {
  Canvas src(9, 6, 24), plain(5, 4, 24), mirrored(5, 4, 24), flipped(5, 4, 24);
  src.Randomise(9);
  for (HDC dc : {plain.dc, mirrored.dc, flipped.dc}) SetStretchBltMode(dc, HALFTONE);
  ASSERT_TRUE(StretchBlt(plain.dc, 0, 0, 5, 4, src.dc, 0, 0, 9, 6, SRCCOPY));
  // A negative extent counts back from its start, which is itself included: start 4 with width -5
  // covers columns 4 to 0. The source below likewise starts at row 5 with height -6.
  ASSERT_TRUE(StretchBlt(mirrored.dc, 4, 0, -5, 4, src.dc, 0, 0, 9, 6, SRCCOPY));
  ASSERT_TRUE(StretchBlt(flipped.dc, 0, 0, 5, 4, src.dc, 0, 5, 9, -6, SRCCOPY));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(mirrored.Bgr(x, y), plain.Bgr(4 - x, y));
      EXPECT_EQ(flipped.Bgr(x, y), plain.Bgr(x, 3 - y));
    }
  }
  // Both negative: no mirror.
  Canvas both(5, 4, 24);
  SetStretchBltMode(both.dc, HALFTONE);
  // Source and target both run backwards in x, so the two reversals cancel out.
  ASSERT_TRUE(StretchBlt(both.dc, 4, 0, -5, 4, src.dc, 8, 0, -9, 6, SRCCOPY));
  for (int x = 0; x < 5; ++x) EXPECT_EQ(both.Bgr(x, 1), plain.Bgr(x, 1));
}

TEST(DrawStretch, ConvertsBetweenFormats) {
  Canvas src(20, 10, 24), dst32(10, 5, 32), dst24(10, 5, 24), back(10, 5, 24);
  src.Randomise(1);
  for (HDC dc : {dst32.dc, dst24.dc, back.dc}) SetStretchBltMode(dc, HALFTONE);
  ASSERT_TRUE(StretchBlt(dst24.dc, 0, 0, 10, 5, src.dc, 0, 0, 20, 10, SRCCOPY));
  ASSERT_TRUE(StretchBlt(dst32.dc, 0, 0, 10, 5, src.dc, 0, 0, 20, 10, SRCCOPY));
  // A one to one copy from 32 back to 24 bits must not alter any colour, even though HALFTONE is
  // set.
  ASSERT_TRUE(StretchBlt(back.dc, 0, 0, 10, 5, dst32.dc, 0, 0, 10, 5, SRCCOPY));
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(dst32.Bgr(x, y), dst24.Bgr(x, y));
      // A 24-bit source has no fourth byte to pass on, so the target gets 0.
      EXPECT_EQ(dst32.At(x, y)[3], 0);
      EXPECT_EQ(back.Bgr(x, y), dst24.Bgr(x, y));
    }
  }
}

// Within one bitmap the source is read whole before anything is written.
TEST(DrawStretch, SourceAndTargetInOneBitmap) {
  for (int bpp : {24, 32}) {
    Canvas c(20, 12, bpp), copy(20, 12, bpp), want(20, 12, bpp);
    c.Randomise(4);
    std::memcpy(copy.bits, c.bits, c.stride * 12);
    // The reference starts from the same bytes as the tested bitmap, because the comparison also
    // covers the border outside the 15x9 target. It runs the same stretch with the source in a
    // separate bitmap.
    std::memcpy(want.bits, c.bits, c.stride * 12);
    SetStretchBltMode(c.dc, HALFTONE);
    SetStretchBltMode(want.dc, HALFTONE);
    ASSERT_TRUE(StretchBlt(c.dc, 3, 2, 15, 9, c.dc, 0, 0, 20, 12, SRCCOPY));
    ASSERT_TRUE(StretchBlt(want.dc, 3, 2, 15, 9, copy.dc, 0, 0, 20, 12, SRCCOPY));
    EXPECT_EQ(std::memcmp(c.bits, want.bits, c.stride * 12), 0) << bpp;
  }
}

// The vectorised pass must give the very bytes of the scalar one.
void VectorisedEqualsScalarOn(const char* target) {
  std::mt19937 rng(17);
  // Lengths from one element up to thousands, several of them odd, so that the elements left over
  // after the last full vector are tested too.
  for (size_t n : {1u, 7u, 16u, 33u, 1000u, 4099u}) {
    std::vector<uint8_t> src(n);
    for (auto& v : src) v = static_cast<uint8_t>(rng());
    std::vector<uint32_t> a(n), b(n);
    for (auto& v : a) v = uint32_t(rng() % 100000);
    // Both passes start from the same nonzero sums, so a kernel that stores its result instead of
    // adding to it cannot match one that adds.
    b = a;
    draw::AccumulateRowScalar(src.data(), 4000, a.data(), n);
    draw::AccumulateRowVector(src.data(), 4000, b.data(), n);
    EXPECT_EQ(a, b) << target << " " << n;
    // The sums carry on from one count to the next, so a mismatch also shows in the checks that
    // follow it.
    for (size_t count : {1u, 4u, 7u}) {  // several rows at once: whole groups of four and the rest
      std::vector<const uint8_t*> rows(count, src.data());
      std::vector<uint32_t> weights(count);
      for (auto& w : weights) w = uint32_t(rng() % 4096);
      draw::AccumulateRowsScalar(rows.data(), weights.data(), count, a.data(), n);
      draw::AccumulateRowsVector(rows.data(), weights.data(), count, b.data(), n);
      EXPECT_EQ(a, b) << target << " " << n << " x " << count;
    }
  }
  // 24- and 32-bit pixels; the last size is an exact halving, which takes its own kernel.
  for (const draw::PixelFormat format : {draw::PixelFormat::kBgr24, draw::PixelFormat::kBgrx32}) {
    const int32_t bytes = format == draw::PixelFormat::kBgr24 ? 3 : 4;
    // The first size shrinks both axes, the second enlarges both, and the third shrinks width
    // strongly while height stays the same.
    for (Size s : {Size{301, 41, 100, 13}, Size{97, 50, 301, 77}, Size{1024, 8, 7, 8},
                   Size{602, 82, 301, 41}}) {
      std::vector<uint8_t> src(bytes * s.sw * s.sh), one(bytes * s.dw * s.dh),
          two(bytes * s.dw * s.dh);
      for (auto& v : src) v = static_cast<uint8_t>(rng());
      // Rows are packed without padding, so a kernel that writes past the end of a row spoils the
      // next one and shows in the comparison.
      auto from = draw::PixelView::Of(src.data(), s.sw, s.sh, bytes * s.sw, format);
      auto a = draw::PixelView::Of(one.data(), s.dw, s.dh, bytes * s.dw, format);
      auto b = draw::PixelView::Of(two.data(), s.dw, s.dh, bytes * s.dw, format);
      // Both runs share one set of weights, so any difference comes from the kernels.
      auto wx = draw::HalftoneWeights(draw::AxisRequest::Whole(s.sw, s.dw));
      auto wy = draw::HalftoneWeights(draw::AxisRequest::Whole(s.sh, s.dh));
      draw::Resample(from, 0, 0, wx, wy, 0, s.dw, 0, s.dh, a, 0, 0, draw::ScalarStretchKernels());
      draw::Resample(from, 0, 0, wx, wy, 0, s.dw, 0, s.dh, b, 0, 0, draw::VectorStretchKernels());
      EXPECT_EQ(one, two) << target << " " << bytes << " bytes " << s.sw << "x" << s.sh << " -> "
                          << s.dw << "x" << s.dh;
    }
  }
}

TEST(DrawStretch, VectorisedEqualsScalarOnEveryTarget) {
  ForEachVectorTarget(VectorisedEqualsScalarOn);
}

// Weights big enough that the sums need 64 bits, and totals that are no power of two.
TEST(DrawStretch, LargeTotalsStayExact) {
  Canvas src(4001, 3, 24), dst(3, 2, 24);
  src.Fill(255);
  // One black pixel in a white picture. It weighs 3 * 2 = 6 of 4001 * 3 = 12003 in target (2, 0),
  // whose exact value of about 254.87 must round to 255; cutting off the fraction would give 254.
  src.SetBgr(4000, 0, 0);
  SetStretchBltMode(dst.dc, HALFTONE);
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 3, 2, src.dc, 0, 0, 4001, 3, SRCCOPY));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(dst.Bgr(x, y), *ReferencePixel(src, 0, 0, 4001, 3, 3, 2, x, y));
  }
}

}  // namespace
}  // namespace pictora::gdi
