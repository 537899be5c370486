/*
 * The tests draw on small Canvas bitmaps through the public drawing calls and compare the result
 * pixel by pixel with values worked out from the coordinates alone. The rectangle and
 * parallelogram tests first fill the target with 0x5A, so a pixel that should have stayed
 * untouched shows up when it changes. The resource test instead takes StretchBlt as its reference:
 * a picture loaded at another size must equal the full picture stretched in the test. The colour
 * table test checks how many entries each call reports as well as their contents.
 */
#include <gtest/gtest.h>

#include <vector>

#include "draw_helpers.h"
#include "platform/gdi.h"

namespace pictora::gdi {
namespace {

using testing::Canvas;

// What Bgr() returns after Fill(0x5A). All three bytes are alike, so channel order does not matter
// here.
constexpr uint32_t kSentinel = 0x5A5A5A;

TEST(DrawShapes, RectangleOutlineExcludesRightAndBottom) {
  // Besides plain boxes there are ones cut by the canvas edges, one a single pixel wide (all
  // outline), one with its corners swapped, and {3, 3, 3, 5}, which has no width: the call must
  // still succeed yet change nothing.
  struct Case {
    int l, t, r, b;
  } cases[] = {{0, 0, 8, 6}, {1, 1, 5, 4}, {-2, -2, 4, 3}, {6, 4, 12, 9},
               {2, 1, 3, 5}, {5, 5, 1, 1}, {3, 3, 3, 5}};
  const COLORREF brush = 0x00112233;  // red 0x33, green 0x22, blue 0x11
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.l << "," << c.t << "," << c.r << "," << c.b);
    Canvas canvas(8, 6, 24);
    canvas.Fill(0x5A);
    HBRUSH b = CreateSolidBrush(brush);
    HBRUSH old = SelectObject(canvas.dc, b);
    ASSERT_TRUE(Rectangle(canvas.dc, c.l, c.t, c.r, c.b));
    // Swapped corners name the same box, so {5, 5, 1, 1} is expected to draw as {1, 1, 5, 5}.
    int l = std::min(c.l, c.r), r = std::max(c.l, c.r), t = std::min(c.t, c.b),
        bo = std::max(c.t, c.b);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) {
        // The box is half open. For {1, 1, 5, 4} it covers x 1 to 4 and y 1 to 3; the outline lies
        // on x 1 and 4 and y 1 and 3, which leaves x 2 and 3 on y 2 for the brush.
        bool inside = x >= l && x < r && y >= t && y < bo;
        bool edge = x == l || x == r - 1 || y == t || y == bo - 1;
        // A COLORREF keeps red in its low byte while Bgr() has blue there, so brush 0x00112233
        // reads back as 0x332211. The outline is 0 because the context still has its default black
        // pen.
        uint32_t want = !inside ? kSentinel : edge ? 0 : 0x332211;
        ASSERT_EQ(canvas.Bgr(x, y), want) << x << "," << y;
      }
    }
    // A brush must be out of the context before it is deleted, so the old one goes back first.
    SelectObject(canvas.dc, old);
    DeleteObject(b);
  }
  // The default brush of a memory context is white.
  Canvas canvas(4, 4, 32);
  ASSERT_TRUE(Rectangle(canvas.dc, 0, 0, 4, 4));
  EXPECT_EQ(canvas.Bgr(1, 2), 0xFFFFFFu);
  EXPECT_EQ(canvas.Bgr(3, 2), 0u);
}

// The corner points cImage passes for mirrors and quarter turns, and where pixel (x, y) goes.
TEST(DrawShapes, PlgBltMirrorsAndQuarterTurns) {
  // The lambdas below turn into plain function pointers and so cannot capture; they can use W and
  // H because both are const ints with constant initialisers.
  const int W = 5, H = 3;
  struct Case {
    const char* name;
    int dw, dh;
    // Where the source's top left, top right and bottom left corners land; the fourth corner
    // follows from these. For "90" the top left goes to (0, 5) and the top edge runs upwards to
    // (0, 0), so source pixel (0, 0) lands on (0, 4), as to_x and to_y say.
    POINT p[3];
    int (*to_x)(int x, int y);
    int (*to_y)(int x, int y);
  } cases[] = {
      {"mirror vertical",
       W,
       H,
       {{0, H}, {W, H}, {0, 0}},
       [](int x, int) { return x; },
       [](int, int y) { return H - 1 - y; }},
      {"mirror across",
       W,
       H,
       {{W, 0}, {0, 0}, {W, H}},
       [](int x, int) { return W - 1 - x; },
       [](int, int y) { return y; }},
      {"90",
       H,
       W,
       {{0, W}, {0, 0}, {H, W}},
       [](int, int y) { return y; },
       [](int x, int) { return W - 1 - x; }},
      {"180",
       W,
       H,
       {{W, H}, {0, H}, {W, 0}},
       [](int x, int) { return W - 1 - x; },
       [](int, int y) { return H - 1 - y; }},
      {"270",
       H,
       W,
       {{H, 0}, {H, W}, {0, 0}},
       [](int, int y) { return H - 1 - y; },
       [](int x, int) { return x; }},
      {"identity",
       W,
       H,
       {{0, 0}, {W, 0}, {0, H}},
       [](int x, int) { return x; },
       [](int, int y) { return y; }},
  };
  // At 8 bits both canvases share one grey table, so the raw indices must survive; at 24 bits the
  // colours are compared.
  for (int bpp : {8, 24}) {
    auto grey = testing::GreyTable(256);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << " at " << bpp);
      Canvas src(W, H, bpp, false, grey), dst(c.dw, c.dh, bpp, false, grey);
      src.Randomise(31);
      dst.Fill(0x5A);
      ASSERT_TRUE(PlgBlt(dst.dc, c.p, src.dc, 0, 0, W, H, 0, 0, 0));
      for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
          int X = c.to_x(x, y), Y = c.to_y(x, y);
          if (bpp == 8)
            ASSERT_EQ(dst.Index(X, Y), src.Index(x, y)) << x << "," << y;
          else
            ASSERT_EQ(dst.Bgr(X, Y), src.Bgr(x, y)) << x << "," << y;
        }
      }
    }
  }
}

TEST(DrawShapes, PlgBltGeneralParallelogram) {
  Canvas src(4, 4, 24), dst(10, 10, 24);
  src.Randomise(2);
  dst.Fill(0x5A);
  // Doubled and sheared by one pixel per row pair: each destination pixel takes the source
  // pixel under its centre's preimage; outside the parallelogram nothing changes.
  const POINT p[3] = {{1, 1}, {9, 1}, {1, 9}};
  ASSERT_TRUE(PlgBlt(dst.dc, p, src.dc, 0, 0, 4, 4, 0, 0, 0));
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      bool inside = x >= 1 && x < 9 && y >= 1 && y < 9;
      // The corners span an 8x8 square at (1, 1), so each source pixel fills 2x2 targets: x 1 and
      // 2 give (x - 1) / 2 = 0, and x 8 gives 3.
      ASSERT_EQ(dst.Bgr(x, y), inside ? src.Bgr((x - 1) / 2, (y - 1) / 2) : kSentinel)
          << x << "," << y;
    }
  }
  // Three points on one line enclose no area, so no target pixel can be mapped back to a source
  // pixel and the call must fail.
  const POINT flat[3] = {{0, 0}, {4, 4}, {8, 8}};
  EXPECT_FALSE(PlgBlt(dst.dc, flat, src.dc, 0, 0, 4, 4, 0, 0, 0));
  EXPECT_FALSE(PlgBlt(dst.dc, p, src.dc, 0, 0, 4, 4, src.bitmap, 0, 0));  // masks unsupported
}

TEST(DrawShapes, ResourceBitmap) {
  HBITMAP full = LoadImageA(0, "#102", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  ASSERT_NE(full, 0u);
  BITMAP b{};
  ASSERT_EQ(GetObjectA(full, sizeof b, &b), 24);
  EXPECT_EQ(b.bmWidth, 201);
  EXPECT_EQ(b.bmHeight, 176);
  EXPECT_EQ(b.bmBitsPixel, 24);
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, full);
  // Reads a pixel by copying it into a 1x1 canvas, so it needs nothing but a context that has the
  // bitmap selected.
  auto pixel = [](HDC from, int x, int y) {
    Canvas one(1, 1, 24);
    BitBlt(one.dc, 0, 0, 1, 1, from, x, y, SRCCOPY);
    return one.Bgr(0, 0);
  };
  EXPECT_EQ(pixel(dc, 0, 0), 0xFF0000u);    // red at the top left
  EXPECT_EQ(pixel(dc, 0, 175), 0x808080u);  // grey along the bottom
  EXPECT_EQ(pixel(dc, 200, 175), 0x808080u);
  EXPECT_NE(pixel(dc, 67, 0), pixel(dc, 134, 0));  // hues change across

  // Other sizes are the full picture stretched with the HALFTONE rule.
  for (auto [w, h] : {std::pair{100, 50}, {402, 200}, {201, 1}}) {
    // The same resource as "#102", this time named by an integer carried in the pointer argument.
    HBITMAP sized = LoadImageA(0, reinterpret_cast<const char*>(uintptr_t{102}), IMAGE_BITMAP, w, h,
                               LR_CREATEDIBSECTION);
    ASSERT_NE(sized, 0u);
    Canvas want(w, h, 24), got(w, h, 24);
    SetStretchBltMode(want.dc, HALFTONE);
    // The reference is made from the full picture, which therefore has to stay selected in dc
    // until the loop is over.
    ASSERT_TRUE(StretchBlt(want.dc, 0, 0, w, h, dc, 0, 0, 201, 176, SRCCOPY));
    HDC sdc = CreateCompatibleDC(0);
    HGDIOBJ sold = SelectObject(sdc, sized);
    ASSERT_TRUE(BitBlt(got.dc, 0, 0, w, h, sdc, 0, 0, SRCCOPY));
    EXPECT_EQ(std::memcmp(want.bits, got.bits, want.stride * h), 0) << w << "x" << h;
    SelectObject(sdc, sold);
    DeleteDC(sdc);
    DeleteObject(sized);
  }
  // Each failure returns 0: a name with no resource, a negative width, and an image type other
  // than IMAGE_BITMAP.
  EXPECT_EQ(LoadImageA(0, "#103", IMAGE_BITMAP, 0, 0, 0), 0u);
  EXPECT_EQ(LoadImageA(0, "#102", IMAGE_BITMAP, -1, 5, 0), 0u);
  EXPECT_EQ(LoadImageA(0, "#102", 1, 0, 0, 0), 0u);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(full);
}

TEST(DrawShapes, ColourTables) {
  Canvas eight(4, 4, 8, false, testing::GreyTable(256)), rgb(4, 4, 24);
  RGBQUAD table[256] = {};
  EXPECT_EQ(GetDIBColorTable(eight.dc, 0, 256, table), 256u);
  EXPECT_EQ(table[255].rgbRed, 255);
  // The count is cut to what the table still holds: from entry 250 of 256 only 6 remain, and from
  // 256 none.
  EXPECT_EQ(GetDIBColorTable(eight.dc, 250, 256, table), 6u);
  EXPECT_EQ(GetDIBColorTable(eight.dc, 256, 1, table), 0u);
  EXPECT_EQ(GetDIBColorTable(rgb.dc, 0, 256, table), 0u);
  // RGBQUAD lists blue, green, red, reserved, so these entries are pure red and pure green.
  const RGBQUAD red[2] = {{0, 0, 255, 0}, {0, 255, 0, 0}};
  // Five entries are asked for, but only slots 254 and 255 are left. The array has just two
  // entries, so the call must not read past the clipped count.
  EXPECT_EQ(SetDIBColorTable(eight.dc, 254, 5, red), 2u);
  EXPECT_EQ(GetDIBColorTable(eight.dc, 254, 2, table), 2u);
  EXPECT_EQ(table[0].rgbRed, 255);
  EXPECT_EQ(table[1].rgbGreen, 255);
  EXPECT_EQ(SetDIBColorTable(rgb.dc, 0, 1, red), 0u);
  HDC fresh = CreateCompatibleDC(0);  // its 1x1 bitmap has no table to hand out
  EXPECT_EQ(GetDIBColorTable(fresh, 0, 256, table), 0u);
  DeleteDC(fresh);
}

}  // namespace
}  // namespace pictora::gdi
